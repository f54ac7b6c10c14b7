#pragma once
// The run being computed on a thread lends it a few values and pointers that
// the model's inner loops read at every step (the draws, the parameters, the
// gene table, the individuals' reserve). `ETAT_DU_FIL` says they are defined
// in this program or module itself, never in another shared object, so a
// function finds all of them from one lookup of the thread's block, also
// when the core is loaded as a shared module (the Python binding).

#if defined(__GNUC__)
#define ETAT_DU_FIL __attribute__((visibility("hidden")))
#else
#define ETAT_DU_FIL
#endif
