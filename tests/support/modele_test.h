// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Individuals, groups and recorders for the tests of the population model.

#include <string>
#include <tuple>
#include <vector>

#include "model/individu.h"
#include "model/groupe.h"
#include "model/population.h"
#include "model/resume_annee.h"
#include "support/parametres_test.h"
#include "output/sorties.h"
#include "output/lien_fenetre.h"

using namespace tessara::noyau;

// Sets genome bits from a text of '0' and '1', from bit `debut` on, and
// decodes the loci again.
void fixe_bits(Individu& i, const std::string& bits, int debut = 0);
// Writes value v into the bits of gene type `type` (binary, or v leading ones
// when `interpgen` counts ones) and decodes the loci again.
void fixe_gene(Individu& i, int type, int v);
std::string bits_de(const Individu& i);

// What a test individual starts with; everything else is drawn as usual.
struct Profil {
    int male = -1; // -1 leaves the sex bit alone (and the optimiser has none)
    int age = 1;
    int age_limite = 100;
    int vitalite = 50;
    int score = 0;
    int efficacite = 50;
    int id_coalition = 0;
    int quota = 0;
};
// A new individual (built with age0 0) shaped by `p`; the caller owns it.
Individu* individu(const Profil& p = {});

std::vector<Individu*> membres(Groupe& g);
// Puts the members in the group in this order (each goes first, so in
// reverse); returns them.
std::vector<Individu*> remplit(Groupe& g, std::vector<Individu*> v);
std::vector<Groupe*> groupes(Population& p);
// The gene record of the group's members counted afresh, in list order.
StatGenes genes_recomptes(Groupe& g);

// The genome picture period (0: only forced pictures) of the test's context,
// and of every context made while this lives.
class PhotosDeTest {
public:
    explicit PhotosDeTest(int periode = 0);
    ~PhotosDeTest();

private:
    int avant_;
};

// One year as the run lives it: opened, its period closed, then lived.
struct AnneeVecue {
    ResumeAnnee resume;
    int calculee; // what `une_annee` answered
};
AnneeVecue vit_annee(Population& p);

// A main window that keeps what the display link hands it.
class FenetreEspion : public FenetreTrace {
public:
    int periode() const override { return 1; }
    void fixe_periode(int) override {}
    int ajoute_point(int courbe, int x, int y) override;
    void debut_photo(int largeur, int hauteur) override;
    void ligne_photo(const unsigned char* ligne, int n) override;
    int lance_boucle(int) override { return 0; }

    std::vector<std::tuple<int, int, int>> points; // curve, x, y
    int photos = 0;
    int largeur = -1;
    int hauteur = -1;
    std::vector<std::string> rangees; // one '0'/'1' text per picture row
    int fins = 0;                     // end-of-picture marks
};

// A display link to a spy window, receiving the pictures of the test's
// context for the scope.
class TraceDeTest {
public:
    TraceDeTest();
    ~TraceDeTest();
    FenetreEspion fenetre;
    // The curve values sent, in order: curve -> y, for the given curve.
    std::vector<int> valeurs(int courbe) const;
    Trace& operator*() { return t_; }

private:
    Trace t_;
    Sorties& sorties_;
};
