# SPDX-License-Identifier: GPL-3.0-or-later
"""A single-node Slurm cluster in a temporary directory, for the tests.

munged, slurmctld and slurmd run as root with their own key, socket,
configuration, state and logs under the directory, on free local ports, and
are stopped by process id whatever happens. Clients find the cluster through
SLURM_CONF.
"""

import os
import shutil
import signal
import socket
import subprocess
import time


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def available():
    """Why this machine cannot start the cluster, or None."""
    if os.geteuid() != 0:
        return "the single-node Slurm cluster needs root"
    for program in ("munged", "slurmctld", "slurmd", "sbatch", "squeue"):
        if shutil.which(program) is None and not os.path.exists("/usr/sbin/" + program):
            return "%s is not installed (scripts/ci-sweep.sh installs it)" % program
    return None


def _program(name):
    return shutil.which(name) or "/usr/sbin/" + name


class Cluster:
    def __init__(self, directory):
        self.dir = directory
        self.processes = []
        self.env = dict(os.environ, SLURM_CONF=os.path.join(directory, "slurm.conf"))

    def _write_config(self):
        d = self.dir
        host = socket.gethostname().split(".")[0]
        cpus = os.cpu_count() or 1
        for sub in ("state", "spool", "log"):
            os.makedirs(os.path.join(d, sub), exist_ok=True)
        lines = [
            "ClusterName=tessaratest",
            "SlurmctldHost=%s(127.0.0.1)" % host,
            "SlurmUser=root",
            "SlurmdUser=root",
            "SlurmctldPort=%d" % _free_port(),
            "SlurmdPort=%d" % _free_port(),
            "AuthType=auth/munge",
            "CredType=cred/munge",
            # A requeued job waits for its credential to expire (120 s by default).
            "AuthInfo=socket=%s/munge.socket,cred_expire=10" % d,
            "StateSaveLocation=%s/state" % d,
            "SlurmdSpoolDir=%s/spool" % d,
            "SlurmctldPidFile=%s/slurmctld.pid" % d,
            "SlurmdPidFile=%s/slurmd.pid" % d,
            "SlurmctldLogFile=%s/log/slurmctld.log" % d,
            "SlurmdLogFile=%s/log/slurmd.log" % d,
            "ProctrackType=proctrack/linuxproc",
            "TaskPlugin=task/none",
            "JobAcctGatherType=jobacct_gather/none",
            "AccountingStorageType=accounting_storage/none",
            "SchedulerType=sched/backfill",
            "SelectType=select/cons_tres",
            "SelectTypeParameters=CR_Core",
            "MpiDefault=none",
            "ReturnToService=2",
            "SlurmctldTimeout=30",
            "SlurmdTimeout=30",
            "NodeName=%s NodeAddr=127.0.0.1 CPUs=%d State=UNKNOWN" % (host, cpus),
            "PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP",
        ]
        with open(os.path.join(d, "slurm.conf"), "w") as f:
            f.write("\n".join(lines) + "\n")
        self.node = host

    def _start(self, argv):
        log = open(os.path.join(self.dir, "log", os.path.basename(argv[0]) + ".out"), "wb")
        p = subprocess.Popen(argv, env=self.env, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                             start_new_session=True)
        log.close()
        self.processes.append(p)
        return p

    def start(self):
        d = self.dir
        self._write_config()
        key = os.path.join(d, "munge.key")
        with open(key, "wb") as f:
            f.write(os.urandom(1024))
        os.chmod(key, 0o600)
        self._start([_program("munged"), "--foreground", "--force", "--socket", d + "/munge.socket",
                     "--key-file", key, "--pid-file", d + "/munged.pid", "--log-file", d + "/log/munged.log",
                     "--seed-file", d + "/munged.seed"])
        self._wait(lambda: os.path.exists(d + "/munge.socket"), "munged")
        self._start([_program("slurmctld"), "-D", "-i", "-f", self.env["SLURM_CONF"]])
        self._wait(lambda: self._quiet(["scontrol", "ping"]) and "UP" in self._out(["scontrol", "ping"]),
                   "slurmctld")
        self._start([_program("slurmd"), "-D", "-f", self.env["SLURM_CONF"], "-N", self.node])
        self._wait(lambda: self._out(["sinfo", "-h", "-o", "%T"]).strip() in ("idle", "mixed", "allocated"),
                   "slurmd")
        return self

    def _out(self, argv):
        r = subprocess.run(argv, env=self.env, capture_output=True, text=True)
        return r.stdout if r.returncode == 0 else ""

    def _quiet(self, argv):
        return subprocess.run(argv, env=self.env, capture_output=True).returncode == 0

    def _wait(self, ready, what, seconds=60):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            for p in self.processes:
                if p.poll() is not None:
                    raise RuntimeError("%s stopped at start:\n%s" % (p.args[0], self.logs()))
            if ready():
                return
            time.sleep(0.2)
        raise RuntimeError("%s not ready after %d s:\n%s" % (what, seconds, self.logs()))

    def logs(self):
        text = []
        folder = os.path.join(self.dir, "log")
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            with open(os.path.join(folder, name), errors="replace") as f:
                text.append("== %s\n%s" % (name, f.read()[-3000:]))
        return "\n".join(text)

    def wait_idle(self, seconds=300):
        """Until the queue is empty."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            r = subprocess.run(["squeue", "-h"], env=self.env, capture_output=True, text=True)
            if r.returncode == 0 and not r.stdout.strip():
                return
            time.sleep(0.5)
        raise RuntimeError("jobs still queued after %d s:\n%s" % (seconds, self.logs()))

    def stop(self):
        # Daemons last in, first out; each by its own process id.
        for p in reversed(self.processes):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(timeout=15)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.processes = []

    def __enter__(self):
        try:
            return self.start()
        except BaseException:
            self.stop()
            raise

    def __exit__(self, *exc):
        self.stop()
