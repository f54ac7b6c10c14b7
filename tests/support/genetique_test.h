// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Genetics context for tests: parameters read and the gene table laid out
// from them (in a fresh start state).

#include "support/parametres_test.h"

using namespace tessara::noyau;

class GenesDeTest : public ContexteDeTest {
public:
    explicit GenesDeTest(const Cles& cles = {}) : ContexteDeTest(cles, true) {}
};

// The smallest draw r with (r * n) >> 15 == indice: scripts a scaled draw.
int tirage_pour(int indice, int n);
