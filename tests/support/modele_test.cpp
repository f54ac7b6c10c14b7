// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/modele_test.h"

#include "genetics/table_genes.h"
#include "model/groupe.h"
#include "model/population.h"
#include "base/parametres.h"

using namespace tessara::noyau;

void fixe_bits(Individu& i, const std::string& bits, int debut)
{
    for (std::size_t k = 0; k < bits.size(); ++k)
        i.genome.fixe_bit(debut + static_cast<int>(k), bits[k] == '1' ? 1 : 0);
    i.genome.expression(ctx().genes);
}

void fixe_gene(Individu& i, int type, int v)
{
    const TableGenes& genes = ctx().genes;
    const int locus = genes.locus_du_gene(type);
    const int debut = genes.debut(locus);
    const int fin = genes.fin(locus);
    if (ctx().p.interpgen) {
        // Unary form: 3 on a five-bit gene writes 11100, and a v beyond the width sets every bit.
        for (int b = debut; b <= fin; ++b)
            i.genome.fixe_bit(b, b - debut < v ? 1 : 0);
    } else {
        // Binary form, written from the last bit back so the most significant bit sits at debut: 5
        // on four bits gives 0101, and bits of v beyond the width are dropped.
        for (int b = fin; b >= debut; --b, v >>= 1)
            i.genome.fixe_bit(b, v & 1);
    }
    i.genome.expression(genes);
}

std::string bits_de(const Individu& i)
{
    std::string s;
    for (int k = 0; k < ctx().p.longueur_genome; ++k)
        s += static_cast<char>('0' + i.genome.bit(k));
    return s;
}

Individu* individu(const Profil& p)
{
    auto* i = new (ctx().reserve) Individu(ctx(), 0);
    if (p.male >= 0)
        fixe_gene(*i, GENE_SEXE, p.male);
    i->age = p.age;
    i->age_limite = p.age_limite;
    i->ajoute_vitalite(p.vitalite, 1, ctx().p);
    i->score = p.score;
    i->efficacite = p.efficacite;
    i->id_coalition = p.id_coalition;
    i->quota = p.quota;
    return i;
}

std::vector<Individu*> membres(Groupe& g)
{
    std::vector<Individu*> v;
    // When premier() succeeds it already stands on the first member, hence do-while. The walk
    // moves the group's own cursor, so a caller midway through one loses its place.
    if (g.premier())
        do
            v.push_back(g.membre());
        while (g.suivant());
    return v;
}

StatGenes genes_recomptes(Groupe& g)
{
    StatGenes s;
    s.raz();
    for (Individu* i : membres(g))
        s.ajoute(i->genome, 1);
    return s;
}

std::vector<Groupe*> groupes(Population& p)
{
    std::vector<Groupe*> v;
    if (p.premier())
        do
            v.push_back(p.groupe());
        while (p.suivant());
    return v;
}

PhotosDeTest::PhotosDeTest(int periode) : avant_(periode_des_photos_de_test(periode))
{
    // The initializer changed the period only for contexts made later; one already alive has to be
    // set directly.
    if (ContexteDeTest* c = contexte_de_test_s_il_y_en_a())
        c->sorties.regle_periode_images(periode);
}

// Only the default for later contexts goes back; a context still alive keeps its period.
PhotosDeTest::~PhotosDeTest() { periode_des_photos_de_test(avant_); }

AnneeVecue vit_annee(Population& p)
{
    AnneeVecue a{p.ouvre_annee(), 0};
    p.clot_periode(a.resume);
    a.calculee = p.une_annee();
    return a;
}

int FenetreEspion::ajoute_point(int courbe, int x, int y)
{
    points.emplace_back(courbe, x, y);
    return 1;
}

void FenetreEspion::debut_photo(int l, int h)
{
    ++photos;
    largeur = l;
    hauteur = h;
    // Rows are kept for the latest picture only, while photos and fins count across pictures.
    rangees.clear();
}

void FenetreEspion::ligne_photo(const unsigned char* ligne, int n)
{
    if (!ligne) {
        ++fins;
        return;
    }
    std::string s;
    for (int k = 0; k < n; ++k)
        s += static_cast<char>('0' + ligne[k]);
    rangees.push_back(s);
}

TraceDeTest::TraceDeTest() : sorties_(contexte_de_test().sorties)
{
    t_.attache_fenetre(&fenetre);
    sorties_.relie(&t_);
}

// t_ is destroyed with this object, so the outputs must drop their pointer first; the context
// captured at construction has to be still alive here.
TraceDeTest::~TraceDeTest() { sorties_.relie(nullptr); }

std::vector<int> TraceDeTest::valeurs(int courbe) const
{
    std::vector<int> v;
    for (const auto& [c, x, y] : fenetre.points)
        if (c == courbe)
            v.push_back(y);
    return v;
}

std::vector<Individu*> remplit(Groupe& g, std::vector<Individu*> v)
{
    // The test precedes the decrement, so the unsigned k reaches 0 and an empty v makes no pass.
    for (auto k = v.size(); k-- > 0;)
        g.accueille(v[k], 2);
    return v;
}
