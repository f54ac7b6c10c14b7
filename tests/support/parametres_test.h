// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A run's context for tests: the parameters of a file made of small defaults
// (a bit count optimiser) overridden or completed key by key, with every
// other part of a run (gene table, draws, counters, reserve, outputs) fresh.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "run/etat_run.h"

using namespace tessara::noyau;

using Cles = std::vector<std::pair<std::string, int>>;

// The text of a parameter file: the defaults with `cles` replacing or adding
// lines, in a stable order.
std::string texte_parametres(const Cles& cles = {});

// Writes a parameter file of a fresh name and reads it into a context
// whose gene table is laid out from it (`avec_genes`) or left in its start
// state. The innermost one alive is `ctx()`.
class ContexteDeTest : public EtatRun {
public:
    explicit ContexteDeTest(const Cles& cles = {}, bool avec_genes = true);
    ~ContexteDeTest();

    Parametres& operator*() { return *parametres; }
    Parametres* operator->() { return parametres.get(); }
    operator const Contexte&() const { return contexte; }

private:
    ContexteDeTest* precedent_;
};

// The parameters alone: the gene table in its start state.
class ParametresDeTest : public ContexteDeTest {
public:
    explicit ParametresDeTest(const Cles& cles = {}) : ContexteDeTest(cles, false) {}
};

// The context of the innermost ContexteDeTest alive (a test without one is
// a fault of the test).
const Contexte& ctx();
ContexteDeTest& contexte_de_test();
ContexteDeTest* contexte_de_test_s_il_y_en_a();
// The picture period of the contexts made from now on (1 unless a test sets
// it); returns the one it replaces.
int periode_des_photos_de_test(int periode);
