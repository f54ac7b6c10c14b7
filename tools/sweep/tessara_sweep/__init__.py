# SPDX-License-Identifier: GPL-3.0-or-later
"""tessara-sweep: parameter sweeps of tessara runs on GNU parallel or Slurm."""
