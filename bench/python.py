#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Stepping a run from Python, year by year, against the tessara program
making the same run (same file, same seed, same curve file). Rounds
alternate; medians of processor time; the ratio Python / program.

    PYTHONPATH=build/python python3 bench/python.py [build/src/tessara] [ROUNDS] [YEARS]

The program's time counts its whole process (start, reading, run, files);
Python's counts the Simulation from its creation to close().
"""

import filecmp
import os
import resource
import statistics
import struct
import subprocess
import sys
import tempfile
import time

import tessara

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "src", "tessara"))
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
years = int(sys.argv[3]) if len(sys.argv) > 3 else 300

# The exchange scenario, 1000 individuals, one curve line a year.
scenario = open(os.path.join(ROOT, "examples", "scenario3_echange.tso")).read()
settings = "taille_max_population 1000\nnb_periodes_de_vie %d\nphoto_periode 0\ngraine 5\n" % years
text = settings + scenario


def tls_block(path):
    """Size of a shared object's block of per-thread variables (its PT_TLS
    segment): kept a few hundred bytes, the C library places it in the static
    TLS area, where a read costs two instructions."""
    with open(path, "rb") as f:
        elf = f.read()
    if elf[:4] != b"\x7fELF" or elf[4] != 2:
        return 0
    phoff, = struct.unpack_from("<Q", elf, 0x20)
    phentsize, phnum = struct.unpack_from("<HH", elf, 0x36)
    for i in range(phnum):
        kind, = struct.unpack_from("<I", elf, phoff + i * phentsize)
        if kind == 7:  # PT_TLS
            memsz, = struct.unpack_from("<Q", elf, phoff + i * phentsize + 0x28)
            return memsz
    return 0


def children_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def program_round(directory):
    before = children_cpu()
    subprocess.run([binary, "bench.tso"], cwd=directory, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return children_cpu() - before


def python_round(directory):
    before = time.process_time()
    sim = tessara.Simulation(os.path.join(directory, "bench.tso"), directory=os.path.join(directory, "py"))
    while sim.step(1) is tessara.State.RUNNING:
        pass
    sim.close()
    return time.process_time() - before


with tempfile.TemporaryDirectory() as directory:
    with open(os.path.join(directory, "bench.tso"), "w") as f:
        f.write(text)
    program, python = [], []
    for _ in range(rounds):
        program.append(program_round(directory))
        python.append(python_round(directory))
    same = filecmp.cmp(os.path.join(directory, "bench.tsd"), os.path.join(directory, "py", "bench.tsd"), shallow=False)
    p, q = statistics.median(program), statistics.median(python)
    print("scenario3_echange, 1000 individuals, %d years, %d rounds (processor time, medians)" % (years, rounds))
    print("program  %.3f s" % p)
    print("python   %.3f s  (step(1) each year)" % q)
    print("ratio    %.3f  (python / program)" % (q / p))
    # On a shared or throttled machine single rounds wander; the fastest
    # round of each side is the steadier figure.
    print("ratio of the fastest rounds  %.3f" % (min(python) / min(program)))
    print("per-thread block of the module: %d bytes" % tls_block(tessara._tessara.__file__))
    print("curve files identical: %s" % ("yes" if same else "NO"))
    sys.exit(0 if same else 1)
