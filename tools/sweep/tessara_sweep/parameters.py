"""What tessara reads in a parameter file, read the way tessara reads it.

A line whose first word is a key gives that key its value (the next integer,
possibly on the next line); the first such line decides; any other line is a
comment. The curve file's columns follow from a few of these keys.
"""

import re

MANDATORY = [
    "niveau_affichage", "simulation", "scenario", "sauve_periode", "photo_periode",
    "nb_periodes_de_vie", "aff_periode", "convergence", "taille_max_population", "age_max",
    "vitalite_max", "vitalite_min", "taille_max_de_groupe", "nombre_max_enfant",
    "male_esp_enfant", "age_reproduction", "taux_migration", "taux_mutation", "surface_gene",
    "nb_pts_cross", "deperissement", "taux_accident", "niveau_bruit", "accident",
    "nombre_mutants_depart", "evaluation", "partage_genetique", "interpgen", "nb_interactions",
]

KEYS = frozenset(
    MANDATORY
    + ["parametre%d" % i for i in range(1, 16)]
    + ["locus%d" % i for i in range(1, 8)]
    + ["aff_score_max", "aff_score_moyen", "aff_distance"]
    + ["aff_locus_%d" % k for k in range(1, 8)]
    + ["aff_ecart_%d" % k for k in range(1, 8)]
    + ["aff_corr_%d_%d" % (l, c) for l in range(1, 8) for c in range(1, 8)]
    + ["graine"]
)

# Above this display level tessara opens its window: a sweep's runs are headless.
HEADLESS_MAX = 4

INT_MIN, INT_MAX = -(2 ** 31), 2 ** 31 - 1

_WHITE = b" \t\n\v\f\r"
_INTEGER = re.compile(rb"[+-]?[0-9]+")


def first_word(line):
    """The first word of a line of a parameter file, or None for a blank line."""
    words = line.split()
    return words[0] if words else None


def read_values(text):
    """Every key's value as tessara would read it: {key: int}; absent keys are left out."""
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
        if key not in KEYS or key in seen:
            continue
        seen.add(key)
        after = start + line.index(word) + len(word)
        rest = text[after:].lstrip(_WHITE)
        m = _INTEGER.match(rest)
        if m and INT_MIN <= int(m.group()) <= INT_MAX:
            values[key] = int(m.group())
    return values


# The keys that decide which columns a run's curve file has.
CURVE_KEYS = frozenset(["simulation", "aff_distance"] + ["aff_locus_%d" % k for k in range(1, 8)])


def curve_columns(values):
    """Names of the columns of the curve file a run with these values writes.

    The first column is the year count; then, in the social simulation, the
    mean of each locus whose aff_locus_k is set and the distance when
    aff_distance is set; in the optimiser, the best and mean scores, the
    distance when aff_distance is set, and the best genome's two maze counts.
    """
    names = ["year"]
    distance = values.get("aff_distance", 0) != 0
    if values.get("simulation") == 1:
        names += ["score_max", "score_moyen"]
        if distance:
            names.append("distance")
        names += ["bosses", "demi_tours"]
    else:
        names += ["locus%d" % k for k in range(1, 8) if values.get("aff_locus_%d" % k, 0) != 0]
        if distance:
            names.append("distance")
    return names


ALL_CURVE_COLUMNS = (["year", "score_max", "score_moyen"] + ["locus%d" % k for k in range(1, 8)]
                     + ["distance", "bosses", "demi_tours"])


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
