"""The version of tessara this tool came with."""

import os
import re

PACKAGE = os.path.dirname(os.path.abspath(__file__))


def tessara_version():
    """From the file installed beside the package, else from the source tree's
    CMakeLists.txt; None when neither is there."""
    installed = os.path.join(PACKAGE, os.pardir, "tessara_version")
    try:
        with open(installed) as f:
            return f.read().strip()
    except OSError:
        pass
    try:
        with open(os.path.join(PACKAGE, os.pardir, os.pardir, os.pardir, "CMakeLists.txt")) as f:
            m = re.search(r"project\(tessara\b[^)]*\bVERSION\s+([0-9.]+)", f.read())
            return m.group(1) if m else None
    except OSError:
        return None
