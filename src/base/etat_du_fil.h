#pragma once
// The run being computed on a thread lends it a few values and pointers that
// the model's inner loops read at every step (the draws, the parameters, the
// gene table, the individuals' reserve). `ETAT_DU_FIL` says they are defined
// in this program or module itself, never taken from another shared object.
//
// Keep every per-thread variable of the core small (a pointer, a counter;
// larger states on the heap, see pret_du_fil.h): when the core is loaded as
// a shared module (the Python binding), the C library then finds room for
// the module's whole block in the static TLS area and a read costs two
// instructions instead of a call (bench/python.py prints the block's size).

#if defined(__GNUC__)
#define ETAT_DU_FIL __attribute__((visibility("hidden")))
#else
#define ETAT_DU_FIL
#endif
