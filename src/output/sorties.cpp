// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/sorties.h"

#include <cstdio>
#include <utility>

#include "base/dossier.h"
#include "base/erreur.h"
#include "output/ecriture.h"
#include "output/fichier_periodique.h"

namespace tessara::noyau {

namespace {

const char* const FICHIER_ALLIANCES = "alliance.gaj";

// Replaces the file `nom` of `dossier` by `texte`; `echec_ouverture` is the
// fatal message when it cannot be opened.
void ecrit_fichier(const std::string& dossier, const char* nom, std::string_view texte, const char* echec_ouverture)
{
    std::FILE* f = std::fopen(chemin_dans(dossier, nom).c_str(), "w");
    if (!f)
        erreur(echec_ouverture);
    std::fwrite(texte.data(), 1, texte.size(), f);
    ferme_verifie(f, nom);
}

} // namespace

Sorties::Sorties(std::string dossier) : dossier_(std::move(dossier)), images_(std::make_unique<Sauvegarde>())
{
    images_->relie(nullptr, dossier_);
}

Sorties::~Sorties() = default;

void Sorties::relie(Trace* trace) { images_->relie(trace, dossier_); }

void Sorties::regle_periode_images(int periode) { images_->regle_periode(periode); }

// Once the picture writer is closed, pictures are no longer heard.
bool Sorties::image_due(int force) { return images_ && images_->a_faire(force) != 0; }

void Sorties::debut_image(int largeur, int hauteur)
{
    if (images_)
        images_->debut_image(largeur, hauteur);
}

void Sorties::ligne_image(const unsigned char* ligne, int n)
{
    if (images_)
        images_->ligne_image(ligne, n);
}

void Sorties::fin_image()
{
    if (images_)
        images_->fin_image();
}

void Sorties::fin_periode()
{
    if (images_)
        images_->avance_compte();
}

int Sorties::ferme_images()
{
    const int ecrites = images_ ? images_->images_ecrites() : 0;
    images_.reset();
    return ecrites;
}

void Sorties::debut_alliances(int nombre) { alliances_ = std::to_string(nombre) + "   \n"; }

void Sorties::alliance(int patron, int suiveur)
{
    alliances_ += std::to_string(patron) + ' ' + std::to_string(suiveur) + ";\n";
}

void Sorties::fin_alliances(int nombre, int numerotes)
{
    // The first line says how many were numbered when it is not the group's
    // size: written over the start of the line when it fits there (what it
    // does not cover stays), else in place of the whole line.
    if (numerotes != nombre) {
        const std::string entete = std::to_string(nombre) + "   ";
        const std::string nouvelle = std::to_string(numerotes) + "  ";
        if (nouvelle.size() <= entete.size())
            alliances_.replace(0, nouvelle.size(), nouvelle);
        else
            alliances_.replace(0, alliances_.find('\n'), nouvelle);
    }
    ecrit_fichier(dossier_, FICHIER_ALLIANCES, alliances_, "erreur ouverture alliance.gaj");
    alliances_.clear();
}

void Sorties::dessin_labyrinthe(std::string_view texte)
{
    ecrit_fichier(dossier_, "best.sol", texte, "erreur ouverture best.sol");
}

void Sorties::chemin_labyrinthe(std::string_view texte)
{
    ecrit_fichier(dossier_, "bestsol.sol", texte, "erreur ouverture bestsol.dat");
}

} // namespace tessara::noyau
