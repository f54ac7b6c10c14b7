// SPDX-License-Identifier: GPL-3.0-or-later
// Scenarios that fail: 150 throws from a hook at year 5; 151 offers without
// saying what an offer brings about; 152 reads a gene the run lacks; 153
// stops the run itself at year 2; 154 throws an int, no std::exception, at
// year 5; 155 asks the program to stop (SIGTERM) during year 3, once; 156
// is 155 without the stop.
#include <csignal>
#include <stdexcept>

#include <tessara/scenario.h>

namespace ts = tessara::scenario;

namespace {

class Panne : public ts::Scenario {
public:
    int bonus_individuel(const ts::Individu&, ts::Run& r) override
    {
        if (r.annee() == 5)
            throw std::runtime_error("panne voulue a l'annee 5\nseconde ligne du detail");
        return 0;
    }
};

class OffreSeule : public ts::Scenario {
public:
    int offre(const ts::Individu&, ts::Run&) override { return 1; }
};

class GeneAbsent : public ts::Scenario {
public:
    int bonus_individuel(const ts::Individu& i, ts::Run&) override { return i.gene("barbe_verte"); }
};

class Arret : public ts::Scenario {
public:
    int bonus_individuel(const ts::Individu&, ts::Run& r) override
    {
        if (r.annee() == 2)
            r.erreur("arret voulu");
        return 0;
    }
};

class Entier : public ts::Scenario {
public:
    int bonus_individuel(const ts::Individu&, ts::Run& r) override
    {
        if (r.annee() == 5)
            throw 42;
        return 0;
    }
};

class Signal : public ts::Scenario {
public:
    explicit Signal(bool arret) : arret_(arret) {}

    int bonus_individuel(const ts::Individu&, ts::Run& r) override
    {
        if (r.annee() == 3 && arret_) {
            arret_ = false;
            std::raise(SIGTERM);
        }
        return 0;
    }

private:
    bool arret_;
};

} // namespace

TESSARA_MODULE("panne", "0.1", module)
{
    module.enregistre<Panne>(150, "panne");
    module.enregistre<OffreSeule>(151, "offre seule");
    module.enregistre<GeneAbsent>(152, "gene absent");
    module.enregistre<Arret>(153, "arret");
    module.enregistre<Entier>(154, "entier");
    module.enregistre<Signal>(155, "signal", true);
    module.enregistre<Signal>(156, "sans signal", false);
}
