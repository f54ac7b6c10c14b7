#pragma once
// What a run counts as it goes: its year and its deaths. The run owns them
// and lends them to the thread computing it; its parameters stay as read.

struct CompteursRun {
    int annee = -1; // -1 before the first year
    int nb_morts = 0;
};

// The counters of the run computed on this thread; the thread's own while
// none is lent.
CompteursRun& compteurs_run();
// `c` from now on (null: the thread's own).
void prete_compteurs_run(CompteursRun* c);
