// SPDX-License-Identifier: GPL-3.0-or-later
// A stop request sent by the run itself at a known point: scenario 160
// raises SIGTERM once, at the end of its last year's exchanges (every year is
// then computed but the files are not complete yet).
#include <csignal>

#include <tessara/scenario.h>

namespace ts = tessara::scenario;

namespace {

class ArretALaDerniereAnnee : public ts::Scenario {
public:
    void fin_annee(ts::Groupe&, ts::Run& r) override
    {
        if (!envoye_ && r.annee() == r.parametre("nb_periodes_de_vie")) {
            envoye_ = true;
            std::raise(SIGTERM);
        }
    }

private:
    bool envoye_ = false;
};

} // namespace

TESSARA_MODULE("signaux", "1.0", module)
{
    module.enregistre<ArretALaDerniereAnnee>(160, "arret a la derniere annee");
}
