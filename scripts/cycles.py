#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Include cycles in src/ and include/: between files (a .h and its .cpp
count as one unit) and between folders, and includes between folders that
the layers do not allow (the table ARETES_PERMISES). Both forms of include
count: "model/groupe.h" and <tessara/scenario.h> (a header of the project's
own, found under src/ or include/; other <...> headers are the system's).
Prints each cycle and each disallowed edge; exit status 1 when there is a
disallowed edge, an allowed edge that no include makes any more (the table
lists only the edges there are, so that it says what the layers are), or a
cycle that scripts/cycles-connus.txt does not list (the cycles still to
break, one printed line each: a new cycle fails the tests, a broken one
must leave the list).
   scripts/cycles.py [--dossiers-seulement] [--racine DIR]
(--racine: the tree to read, by default this one's.)"""
import os
import re
import sys

RACINE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
INCLUDE = re.compile(r'^\s*#\s*include\s+(?:"([^"]+)"|<([^>]+)>)', re.M)

# The folders each folder includes besides itself, and may. The simulation
# core is layered base, genetics, model, output, run, each including only
# those before it: the model reports what happens through its context's
# sink, and the outputs, above it, listen. The plug-in interface
# (include/tessara) includes nothing of the program: the scenarios and the
# run read it. The Qt side and the embedding interfaces sit on top. Adding
# an include across folders that the layers allow means adding its edge here.
ARETES_PERMISES = {
    "base": [],
    "genetics": ["base"],
    "model": ["base", "genetics"],
    "model/scenarios": ["base", "genetics", "model", "tessara"],
    "output": ["base", "genetics"],
    "run": ["base", "genetics", "model", "model/scenarios", "output", "tessara"],
    "tessara": [],
    "embarque": ["base", "model", "output", "run", "tessara"],
    "python": ["tessara"],
    "display": ["base", "output", "run"],
    "viewer": ["base", "display"],
    ".": ["display", "run"],
}


if "--racine" in sys.argv:
    RACINE = sys.argv[sys.argv.index("--racine") + 1]


def unites():
    """unit ("base/erreur") -> the units it includes."""
    graphe = {}
    for base in ("src", "include"):
        for dossier, _, fichiers in os.walk(os.path.join(RACINE, base)):
            for f in fichiers:
                if not f.endswith((".h", ".cpp")):
                    continue
                chemin = os.path.join(dossier, f)
                unite = os.path.splitext(os.path.relpath(chemin, os.path.join(RACINE, base)))[0]
                with open(chemin, encoding="utf-8", errors="replace") as texte:
                    cibles = {os.path.splitext(guillemets or chevrons)[0]
                              for guillemets, chevrons in INCLUDE.findall(texte.read())}
                graphe.setdefault(unite, set()).update(c for c in cibles if c != unite)
    return {u: {c for c in cs if c in graphe} for u, cs in graphe.items()}


def composantes(graphe):
    """Strongly connected components of more than one node (Tarjan)."""
    index, bas, pile, sur_pile, resultat = {}, {}, [], set(), []
    compteur = [0]
    sys.setrecursionlimit(10000)

    def visite(v):
        index[v] = bas[v] = compteur[0]
        compteur[0] += 1
        pile.append(v)
        sur_pile.add(v)
        for w in graphe.get(v, ()):
            if w not in index:
                visite(w)
                bas[v] = min(bas[v], bas[w])
            elif w in sur_pile:
                bas[v] = min(bas[v], index[w])
        if bas[v] == index[v]:
            c = []
            while True:
                w = pile.pop()
                sur_pile.discard(w)
                c.append(w)
                if w == v:
                    break
            if len(c) > 1:
                resultat.append(sorted(c))

    for v in sorted(graphe):
        if v not in index:
            visite(v)
    return resultat


def main():
    graphe = unites()
    dossiers = {}
    for u, cs in graphe.items():
        du = os.path.dirname(u) or "."
        dossiers.setdefault(du, set()).update(dc for dc in ((os.path.dirname(c) or ".") for c in cs) if dc != du)
    interdites = sorted("edge: %s -> %s   <- not allowed by the layers" % (d, c)
                        for d, cs in dossiers.items() for c in cs
                        if c not in ARETES_PERMISES.get(d, []))
    interdites += sorted("edge: %s -> %s   <- allowed but no include makes it: remove it from ARETES_PERMISES"
                         % (d, c)
                         for d, cs in ARETES_PERMISES.items() for c in cs
                         if c not in dossiers.get(d, set()))
    for ligne in interdites:
        print(ligne)
    cycles = []
    if "--dossiers-seulement" not in sys.argv:
        cycles += ["files: " + " <-> ".join(c) for c in composantes(graphe)]
    cycles += ["folders: " + " <-> ".join(c) for c in composantes(dossiers)]
    connus = set()
    liste = os.path.join(RACINE, "scripts", "cycles-connus.txt")
    if os.path.exists(liste):
        with open(liste, encoding="utf-8") as f:
            connus = {ligne.strip() for ligne in f if ligne.strip() and not ligne.startswith("#")}
    for c in cycles:
        print(c + ("" if c in connus else "   <- new"))
    partis = sorted(connus - set(cycles))
    for c in partis:
        print(c + "   <- broken: remove it from scripts/cycles-connus.txt")
    if not cycles:
        print("no include cycle between files or folders")
    return 1 if set(cycles) - connus or partis or interdites else 0


if __name__ == "__main__":
    sys.exit(main())
