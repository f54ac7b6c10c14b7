// SPDX-License-Identifier: GPL-3.0-or-later
// A module whose scenarios record columns of their own: the favourable
// gene's rule (as examples/scenarios/gene_favorable) with its measures
// (160), the same recording one count only (166), and scenarios whose
// columns cannot be recorded (161 to 165).
#include <string>
#include <vector>

#include <tessara/scenario.h>

namespace ts = tessara::scenario;

namespace {

// Records extra columns for a run: colonnes() names them and releve() fills valeurs by the same
// index, so the two must change together. Mesures adds two gene-based bonuses, which Effectif
// inherits while replacing the recording with a single count. Colonnes receives its list at
// registration, so one class serves several column lists, and Tire records a value drawn from the
// run.
class Mesures : public ts::Scenario {
public:
    int bonus_individuel(const ts::Individu& i, ts::Run& r) override
    {
        return ts::regle_de_trois(r.libre(1), i.gene("favorable"), i.gene_max("favorable"));
    }

    int bonus_de_groupe(const ts::Groupe& g, ts::Run& r) override
    {
        // An empty group has no member 0 to read and no size to divide by.
        if (g.taille() == 0)
            return 0;
        const int max = g.membre(0).gene_max("favorable");
        const double moyenne = g.somme_gene("favorable") / g.taille();
        // The cast drops the fraction: a factor of 10, an average of 3 and a maximum of 4 give
        // 7.5, so 7. A zero maximum gives no bonus instead of a division by zero.
        return max != 0 ? static_cast<int>(r.libre(2) * (moyenne / max)) : 0;
    }

    std::vector<ts::Colonne> colonnes() const override
    {
        return {{"effectif_vu", "living individuals, the population's count"},
                {"recompte", "living individuals, the groups' sizes summed"},
                {"groupes", "groups"},
                {"favorables", "individuals whose favorable gene is past half its largest value"}};
    }

    void releve(const ts::Population& p, ts::Run&, int* valeurs) override
    {
        valeurs[0] = p.effectif();
        for (int g = 0; g < p.nb_groupes(); ++g) {
            const ts::Groupe groupe = p.groupe(g);
            // Slots 1 and 3 are added to, not assigned, so they must hold zero on entry.
            valeurs[1] += groupe.taille();
            for (int k = 0; k < groupe.taille(); ++k) {
                const ts::Individu i = groupe.membre(k);
                // Doubling the gene avoids rounding half of an odd maximum: with 5, a gene of 3
                // counts and 2 does not. Exactly half, 2 out of 4, is not counted.
                if (2 * i.gene("favorable") > i.gene_max("favorable"))
                    ++valeurs[3];
            }
        }
        valeurs[2] = p.nb_groupes();
    }
};

// The same rule recording the population's count only: what a record
// costs the run beyond the rule (bench/mesures.py).
class Effectif : public Mesures {
public:
    std::vector<ts::Colonne> colonnes() const override { return {{"effectif_vu", "living individuals"}}; }
    void releve(const ts::Population& p, ts::Run&, int* valeurs) override { valeurs[0] = p.effectif(); }
};

// Columns named as they cannot be.
class Colonnes : public ts::Scenario {
public:
    explicit Colonnes(std::vector<ts::Colonne> c) : c_(std::move(c)) {}
    std::vector<ts::Colonne> colonnes() const override { return c_; }
    void releve(const ts::Population&, ts::Run&, int*) override {}

private:
    std::vector<ts::Colonne> c_;
};

// A record that draws.
class Tire : public ts::Scenario {
public:
    std::vector<ts::Colonne> colonnes() const override { return {{"tirage", "a draw"}}; }
    void releve(const ts::Population&, ts::Run& r, int* valeurs) override { valeurs[0] = r.tirage(10); }
};

std::vector<ts::Colonne> nombreuses()
{
    std::vector<ts::Colonne> c;
    // The names run from c0 to c9 without a repeat, so the length of the list is what is tried.
    for (int k = 0; k < 10; ++k)
        c.push_back({"c" + std::to_string(k), "nothing"});
    return c;
}

} // namespace

TESSARA_MODULE("mesures", "1.0", module)
{
    module.enregistre<Mesures>(160, "gene favorable et ses mesures");
    module.enregistre<Colonnes>(161, "nom invalide", std::vector<ts::Colonne>{{"Kin", "capital"}});
    module.enregistre<Colonnes>(162, "nom pris", std::vector<ts::Colonne>{{"distance", "built-in"}});
    module.enregistre<Tire>(163, "releve qui tire");
    module.enregistre<Colonnes>(164, "trop de colonnes", nombreuses());
    module.enregistre<Effectif>(166, "gene favorable et son effectif");
    // The descriptions differ, so the name alone repeats.
    module.enregistre<Colonnes>(165, "deux fois", std::vector<ts::Colonne>{{"a", "x"}, {"a", "y"}});
}
