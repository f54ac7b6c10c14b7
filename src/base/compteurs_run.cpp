/*
 * Gives each thread its own slot through which a run's counters are lent and reached.
 */
#include "base/compteurs_run.h"

#include "base/pret_du_fil.h"

namespace {
thread_local PretDuFil<CompteursRun> compteurs;
} // namespace

CompteursRun& compteurs_run() { return compteurs(); }

void prete_compteurs_run(CompteursRun* c) { compteurs.prete(c); }
