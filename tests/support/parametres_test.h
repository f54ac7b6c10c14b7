#pragma once
// Parameter files for tests: every mandatory key with a small default (a bit
// count optimiser), overridden or completed key by key.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/compteurs_run.h"
#include "base/parametres.h"

using Cles = std::vector<std::pair<std::string, int>>;

// The text of a parameter file: the defaults with `cles` replacing or adding
// lines, in a stable order.
std::string texte_parametres(const Cles& cles = {});

// Writes "test.tso" in the current directory, reads it and installs the
// result as the run's parameters until destruction, with fresh run counters
// (year -1, no death).
class ParametresDeTest {
public:
    explicit ParametresDeTest(const Cles& cles = {});
    ~ParametresDeTest();
    Parametres& operator*() { return *p_; }
    Parametres* operator->() { return p_.get(); }

private:
    std::unique_ptr<Parametres> p_;
    CompteursRun compteurs_;
};
