#pragma once
// Genetics context for tests: parameters installed and the gene table laid
// out from them (in a fresh start state).

#include "support/parametres_test.h"

class GenesDeTest {
public:
    explicit GenesDeTest(const Cles& cles = {});
    Parametres& operator*() { return *p; }
    Parametres* operator->() { return &*p; }
    ParametresDeTest p;
};

// The smallest draw r with (r * n) >> 15 == indice: scripts a scaled draw.
int tirage_pour(int indice, int n);
