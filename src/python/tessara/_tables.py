# SPDX-License-Identifier: GPL-3.0-or-later
"""A list of rows (dicts or named tuples) that pandas can take as it is."""


class Table(list):
    """Rows (dicts or named tuples) with ``to_pandas()``."""

    def to_pandas(self):
        """The rows as a pandas DataFrame, one column per field (needs pandas)."""
        import pandas
        return pandas.DataFrame(list(self))
