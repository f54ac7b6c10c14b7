#include "genetics/genome.h"

#include <cstdint>

#include "genetics/table_genes.h"
#include "run/aleatoire.h"
#include "run/erreur.h"
#include "run/parametres.h"

int ValeurLocus::etat(int force) const
{
    if (force == 1 || fort == -1) {
        if (locus < 0 || locus >= Genome::NB_LOCI)
            erreur("875483378");
        int max = table_genes.valeur_max(locus);
        exprime = valeur > max / 2 ? 1 : 0;
        fort = valeur >= static_cast<int>((3LL * max + 3) / 4) ? 1 : 0;
    }
    return fort;
}

int ValeurLocus::dans_etat(int k) const
{
    return etat(0) == k && exprime == 1 ? 1 : 0;
}

Genome::Genome()
{
    const Parametres& p = parametres();
    const int longueur = p.longueur_genome;
    for (int i = 0; i < longueur; ++i) {
        if (p.evaluation == 1)
            bits[i] = static_cast<unsigned char>(1 - tire_dans(100) / 98);
        else
            bits[i] = static_cast<unsigned char>(tire() >> 14);
    }
    for (int i = longueur < 0 ? 0 : longueur; i < TAILLE; ++i)
        bits[i] = 0;
    for (int n = 0; n < NB_LOCI; ++n)
        loci[n] = ValeurLocus{n, 0, 0, -1};
}

int Genome::valeur_champ(int debut, int fin) const
{
    if (debut < 0 || fin >= parametres().longueur_genome)
        erreur("339494490");
    // Unsigned so that genes wider than 31 bits wrap instead of overflowing.
    std::uint32_t valeur = 0;
    const bool compte_uns = parametres().interpgen != 0;
    for (int i = debut; i <= fin; ++i)
        valeur = compte_uns ? valeur + bits[i] : valeur * 2 + bits[i];
    return static_cast<int>(valeur);
}

void Genome::remplit_champ(int debut, int fin, int v)
{
    if (debut < 0 || fin >= parametres().longueur_genome)
        erreur("334490499");
    for (int i = debut; i <= fin; ++i)
        bits[i] = static_cast<unsigned char>(v > 1 ? 1 : v);
}

void Genome::impose_gene(int locus, int b, int c)
{
    int valeur = 1;
    if (tire_dans(100) < b)
        valeur = 0;
    if (tire_dans(100) < c)
        valeur = 1;
    remplit_champ(table_genes.debut(locus), table_genes.fin(locus), valeur);
}

float Genome::distance(const Genome& autre, int debut, int fin) const
{
    if (debut < 0 || fin >= parametres().longueur_genome || fin < debut)
        erreur("0339494490");
    int differences = 0;
    for (int i = debut; i <= fin; ++i)
        differences += bits[i] != autre.bits[i];
    return static_cast<float>(differences) / static_cast<float>(fin - debut + 1);
}

float Genome::distance_temoin(const Genome& autre) const
{
    int locus = table_genes.locus_du_gene(GENE_TEMOIN);
    return distance(autre, table_genes.debut(locus), table_genes.fin(locus));
}

void Genome::croisement(const Genome& a, const Genome& b)
{
    const Parametres& p = parametres();
    const int longueur = p.longueur_genome;
    int coupures[16];
    const int nb_coupures = p.nb_pts_cross < 0 ? 0 : p.nb_pts_cross;
    for (int k = 0; k < nb_coupures; ++k)
        coupures[k] = tire_dans(longueur);
    int source = tire_dans(2); // 1: a, 0: b
    for (int i = 0; i < longueur; ++i) {
        for (int k = 0; k < nb_coupures; ++k)
            if (coupures[k] == i)
                source = 1 - source;
        bits[i] = source ? a.bits[i] : b.bits[i];
    }

    const int taux = longueur * p.taux_mutation;
    int mutations = taux / 1000;
    if (tire_dans(1000) < taux % 1000)
        ++mutations;
    for (int k = 0; k < mutations; ++k) {
        int i = tire_dans(longueur);
        bits[i] = static_cast<unsigned char>(1 - bits[i]);
    }
}

void Genome::expression()
{
    for (int n = 0; n < NB_LOCI; ++n) {
        loci[n].valeur = valeur_champ(table_genes.debut(n), table_genes.fin(n));
        loci[n].etat(1);
    }
}
