"""tessara-sweep: parameter sweeps of tessara runs on GNU parallel or Slurm."""
