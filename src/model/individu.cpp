#include "model/individu.h"

#include <cmath>
#include <memory>

#include "model/reserve.h"
#include "base/tirages.h"
#include "genetics/optimisation.h"
#include "genetics/genes.h"
#include "genetics/table_genes.h"
#include "model/scenario.h"
#include "output/affichage.h"
#include "output/sauvegarde.h"
#include "base/aleatoire.h"
#include "base/compteurs_run.h"
#include "base/erreur.h"
#include "base/parametres.h"
#include "base/parametres_libres.h"
#include "base/tirages.h"

namespace {

bool mode_optimisation() { return parametres().simulation == 1; }

} // namespace

namespace {

thread_local constinit Reserve* reserve_installee = nullptr;

// The reserve of the run computed on this thread, else the thread's own,
// never destroyed: an individual may outlive every static object.
Reserve& reserve()
{
    if (reserve_installee)
        return *reserve_installee;
    thread_local Reserve& r = *new Reserve(sizeof(Individu));
    return r;
}

// The sanitizers watch each individual as an allocation of its own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool RESERVE_ACTIVE = false;
#else
constexpr bool RESERVE_ACTIVE = true;
#endif

void* alloue(std::size_t taille, const void* voisin) noexcept
{
    // Larger kinds (a coalition record) take the general heap.
    if (RESERVE_ACTIVE && taille == sizeof(Individu))
        return reserve().prend(voisin);
    return ::operator new(taille, std::nothrow);
}

} // namespace

std::unique_ptr<Reserve> Individu::nouvelle_reserve() { return std::make_unique<Reserve>(sizeof(Individu)); }

void Individu::installe_reserve(Reserve* r) { reserve_installee = r; }

void* Individu::operator new(std::size_t taille)
{
    if (void* p = alloue(taille, nullptr))
        return p;
    throw std::bad_alloc();
}

void* Individu::operator new(std::size_t taille, const std::nothrow_t&) noexcept { return alloue(taille, nullptr); }

void* Individu::operator new(std::size_t taille, Pres pres) noexcept { return alloue(taille, pres.voisin); }

void Individu::operator delete(void* p) noexcept
{
    if (RESERVE_ACTIVE && p && reserve().contient(p))
        reserve().rend(p);
    else
        ::operator delete(p);
}

Individu::Individu(int age0) : parrainage(this)
{
    initialise(age0);
    genome.expression();
}

Individu::Individu(const Genome& a, const Genome& b) : parrainage(this), genome(Genome::ACroiser{})
{
    initialise(1);
    genome.croisement(a, b);
    genome.expression();
}

void Individu::initialise(int age0)
{
    const Parametres& p = parametres();
    efficacite = tire_dans(100);
    age_limite = bruit(p.age_max, p.niveau_bruit);
    age = age0 ? age0 : tire_dans(age_limite);
    if (mode_optimisation()) {
        score = -10;
    } else {
        meilleur_recu = 0;
        id_coalition = tire_dans(9999);
        score = tire_dans(100);
    }
    ajoute_vitalite(tire_dans(p.vitalite_max), 1);
    quota = 0;
    rang = 0;
    distance_moyenne = 0.0f;
}

int Individu::ajoute_vitalite(int montant, short mode, const Parametres& p)
{
    vitalite_ = mode == 1 ? montant : somme_saturee(vitalite_, montant);
    if (mode != -1 && vitalite_ > p.vitalite_max)
        vitalite_ = p.vitalite_max;
    return vitalite_;
}

int Individu::ajoute_score(int montant, int mode)
{
    score = mode == 1 ? montant : somme_saturee(score, montant);
    return score;
}

int Individu::score_courant(const Parametres& p)
{
    if (p.simulation == 1 && score < 0)
        score = evalue(genome, false).score;
    return score;
}

int Individu::recu(int montant, int mode)
{
    meilleur_recu = mode == 1 ? montant : somme_saturee(meilleur_recu, montant);
    return meilleur_recu;
}

int Individu::est_male(const Parametres& p, const TableGenes& genes) const
{
    if (p.simulation == 1)
        return 1;
    return genome.loci[genes.locus_du_gene(GENE_SEXE)].valeur != 0 ? 1 : 0;
}


void Individu::vieillit()
{
    const Parametres& p = parametres();
    ++age;
    ajoute_vitalite(p.deperissement, 0);
    if (auto bonus = scenarios::regles(p.scenario).bonus_individuel)
        ajoute_vitalite(bonus(*this), 0);
    if (tire_dans(100) < p.taux_accident)
        ajoute_vitalite(p.accident, 0);
}

int Individu::meurt(const Parametres& p)
{
    if (age >= age_limite || vitalite_ < p.vitalite_min) {
        ++compteurs_run().nb_morts;
        return 1;
    }
    return 0;
}

int Individu::accepte(const Individu& autre) const
{
    auto regle = scenarios::regles(parametres().scenario).accepte;
    return !regle || regle(*this, autre) ? 1 : 0;
}

void Individu::planifie_enfants(int n, float m)
{
    const Parametres& p = parametres();
    if (n == 0)
        erreur("8569874390");
    if (mode_optimisation()) {
        // The best ranks get close to nombre_max_enfant / 100 children, those
        // past the middle none. The group's mean plays no part here, so a
        // mean of 0 (every member scoring 0) is a valid year.
        int q = static_cast<int>(std::cos(3.14 * rang / n) * p.nombre_max_enfant * 0.01);
        quota = q < 0 ? 0 : q;
        return;
    }
    quota = tirage(est_male() ? p.male_esp_enfant : p.nombre_max_enfant);
    if (auto en_plus = scenarios::regles(p.scenario).enfants_en_plus)
        quota += en_plus(*this, m);
}

int Individu::donne(int type)
{
    Tireur tirages;
    return donne(type, scenarios::Contexte{parametres(), table_genes(), tirages});
}

int Individu::donne(int type, const scenarios::Contexte& c)
{
    auto offre = scenarios::regles(type).offre;
    if (!offre)
        erreur("4946635234");
    int a = offre(*this, c);
    int cout = pourcentage(a, libres::cout_offre(c.p));
    int montant = bruit(c.tirages, a, c.p.niveau_bruit);
    ajoute_vitalite(sature(-static_cast<std::int64_t>(cout)), 0, c.p);
    return montant;
}

int Individu::repond(int type, int montant)
{
    Tireur tirages;
    return repond(type, montant, scenarios::Contexte{parametres(), table_genes(), tirages});
}

int Individu::repond(int type, int montant, const scenarios::Contexte& c)
{
    auto reponse = scenarios::regles(type).reponse;
    if (!reponse)
        erreur("53749669230");
    int b = reponse(*this, montant, c);
    int cout = pourcentage(b, libres::cout_retour(c.p));
    int retour = bruit(c.tirages, b, c.p.niveau_bruit);
    ajoute_vitalite(sature(-static_cast<std::int64_t>(cout)), 0, c.p);
    return retour;
}

void Individu::debut_interactions()
{
    if (auto debut = scenarios::regles(parametres().scenario).debut_annee)
        debut(*this);
    meilleur_recu = 0;
    quota = 0;
}

void Individu::bilan() { photographe().ligne_image(genome.bits, parametres().longueur_genome); }

void Individu::affiche(int niveau)
{
    Affichage& a = affichage();
    const Parametres& p = parametres();
    if (mode_optimisation()) {
        a.tabule(8);
        a.texte("[");
        a.entier(score_courant());
        if (niveau >= 33 && p.aff_distance)
            a.entier(static_cast<int>(distance_moyenne * 100));
        a.texte("] ");
        if (niveau >= 35)
            a.entier(rang);
        if (niveau >= 40)
            a.entier(montre_meilleur(genome));
        return;
    }
    bool actif = locus_actif(genome, 1);
    a.texte(est_male() ? (actif ? "M" : "m") : (actif ? "F" : "f"));
    if (niveau >= 32) {
        a.texte(locus_actif(genome, 2) ? "+" : "-");
        a.texte(locus_actif(genome, 3) ? "+" : "-");
    }
    if (niveau >= 33) {
        a.texte("S");
        a.entier(score);
    }
    if (niveau >= 35) {
        a.texte("R");
        a.entier(parrainage.nb_disciples());
    }
    if (niveau >= 36) {
        a.texte("V");
        a.entier(vitalite_);
        a.texte("P");
        a.entier(efficacite);
    }
    if (niveau >= 37) {
        a.texte("G");
        a.entier(valeur_gene(genome, GENE_SEXE));
        a.texte("I");
        a.entier(meilleur_recu);
    }
    if (niveau >= 38) {
        a.texte("C");
        a.entier(id_coalition);
    }
    if (niveau >= 33)
        a.texte(" ");
    if (niveau >= 40) {
        affiche_loci(genome);
        a.fin_ligne();
        a.tabule(8);
    }
}
