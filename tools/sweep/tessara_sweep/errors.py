# SPDX-License-Identifier: GPL-3.0-or-later
"""The one kind of error the tool reports as such: a one-line message that
names the file (and line) at fault, printed as `tessara-sweep: MESSAGE`."""


class SweepError(Exception):
    pass
