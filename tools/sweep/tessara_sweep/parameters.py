# SPDX-License-Identifier: GPL-3.0-or-later
"""What tessara reads in a parameter file, read the way tessara reads it.

A line whose first word is a key gives that key its value (the next integer,
possibly on the next line); the first such line decides; any other line is a
comment. Which words are keys, and the range of each, is the program's key
table (`tessara --cles`).
"""

import re

# Above this display level tessara opens its window: a sweep's runs are headless.
HEADLESS_MAX = 4

_WHITE = b" \t\n\v\f\r"
_INTEGER = re.compile(rb"[+-]?[0-9]+")


def first_word(line):
    """The first word of a line of a parameter file, or None for a blank line."""
    words = line.split()
    return words[0] if words else None


def read_values(text, keys):
    """Every key's value as tessara would read it: {key: int}, for the keys of
    the program's key table ({name: program.Key}); a key absent, or whose value
    is outside the range tessara accepts, is left out."""
    if isinstance(text, str):
        text = text.encode("latin-1")
    values = {}
    seen = set()
    position = 0
    lines = text.split(b"\n")
    offsets = []
    for line in lines:
        offsets.append(position)
        position += len(line) + 1
    for start, line in zip(offsets, lines):
        word = first_word(line)
        if word is None:
            continue
        key = word.decode("latin-1")
        if key not in keys or key in seen:
            continue
        seen.add(key)
        after = start + line.index(word) + len(word)
        rest = text[after:].lstrip(_WHITE)
        m = _INTEGER.match(rest)
        if m and keys[key].minimum <= int(m.group()) <= keys[key].maximum:
            values[key] = int(m.group())
    return values


class RunFile:
    """Parameter files made from one base, each giving the same keys new values.

    The new values stand first (the first line of a key decides); the base's
    own lines for those keys are kept, turned into comments, so a reader sees
    what was replaced. The base is gone through once, for every file.
    """

    def __init__(self, base_text, keys):
        lines = []
        for line in base_text.split("\n"):
            word = first_word(line)
            if word is not None and word in keys:
                line = "#replaced# " + line
            lines.append(line)
        self.tail = "\n".join(lines)
        if self.tail and not self.tail.endswith("\n"):
            self.tail += "\n"

    def text(self, header_lines, overrides):
        """The file: header lines, then each key of overrides with its value, then the base."""
        head = list(header_lines) + ["%s %d" % kv for kv in overrides.items()]
        return "\n".join(head) + "\n\n" + self.tail
