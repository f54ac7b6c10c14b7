// SPDX-License-Identifier: GPL-3.0-or-later
// The favourable gene (tessara's scenario 6) written again as a user's
// module, through the public scenario interface only: each year an
// individual gains vitality from its own "favorable" gene and from its
// group's mean of that gene.
//
// Free parameters: parametre1 (own bonus at a full gene), parametre2 (group
// bonus at a full group mean).
//
// Registered as scenario 106: a run of the file of scenario 6 with
// `scenario 106` and this module gives the same files, seed for seed.
//
//     cmake -S . -B build -DCMAKE_PREFIX_PATH=/usr && cmake --build build
//     tessara --scenario-module build/libgene_favorable.so run.tso

#include <tessara/scenario.h>

namespace ts = tessara::scenario;

namespace {

class GeneFavorable : public ts::Scenario {
public:
    int bonus_individuel(const ts::Individu& i, ts::Run& r) override
    {
        return ts::regle_de_trois(r.libre(1), i.gene("favorable"), i.gene_max("favorable"));
    }

    int bonus_de_groupe(const ts::Groupe& g, ts::Run& r) override
    {
        if (g.taille() == 0)
            return 0;
        const int max = g.membre(0).gene_max("favorable");
        const double moyenne = g.somme_gene("favorable") / g.taille();
        return max != 0 ? static_cast<int>(r.libre(2) * (moyenne / max)) : 0;
    }
};

} // namespace

TESSARA_MODULE("gene_favorable", "1.0", module)
{
    module.enregistre<GeneFavorable>(106, "gene favorable (module)");
}
