// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/fichier_periodique.h"

#include <cerrno>
#include <cstring>

#include "output/bmp.h"
#include "output/ecriture.h"
#include "base/dossier.h"
#include "base/erreur.h"
#include "output/lien_fenetre.h"

namespace tessara::noyau {

// Wraps one stdio stream: `cree` or `rouvre` opens it, the `ecrit_` methods write to it, `ferme`
// closes it. A failed write does not stop the run at once; its cause waits in `cause_ecriture_`
// until `ferme` hands it to `ferme_verifie`. The picture methods build on these and ask
// `a_faire(0)` again at each step, so the period, count and window state must hold still from
// `debut_image` to `fin_image`.
Sauvegarde::Sauvegarde() = default;

Sauvegarde::~Sauvegarde()
{
    if (ouvert_ && drapeau_erreur) {
        // A run freed after a fatal error struck in the middle of a write.
        std::fclose(fichier_);
        return;
    }
    if (ouvert_)
        erreur("fin de programme avec fichier ouvert");
}

void Sauvegarde::cree(const std::string& nom)
{
    if (!nom.empty())
        nom_ = nom;
    if (nom_.empty())
        return;
    if (ouvert_)
        erreur("creation fichier de sauvegarde deja ouvert");
    fichier_ = std::fopen(nom_.c_str(), "w");
    if (!fichier_) {
        precise_erreur("fichier '" + nom_ + "' : " + std::strerror(errno));
        erreur("creation fichier de sauvegarde");
    }
    ouvert_ = 1;
}

void Sauvegarde::rouvre()
{
    if (ouvert_)
        erreur("ouverture d'un fichier de sauvegarde deja ouvert");
    fichier_ = std::fopen(nom_.c_str(), "a");
    if (!fichier_) {
        precise_erreur("fichier '" + nom_ + "' : " + std::strerror(errno));
        erreur("reouverture fichier sauvegarde ");
    }
    ouvert_ = 1;
}

void Sauvegarde::ferme()
{
    force_ = 0;
    if (ouvert_) {
        // The members are reset before `ferme_verifie`, which may be fatal: the destructor then
        // finds nothing open and cannot close the stream twice.
        std::FILE* f = fichier_;
        fichier_ = nullptr;
        ouvert_ = 0;
        const int cause = cause_ecriture_;
        cause_ecriture_ = 0;
        ferme_verifie(f, nom_, par_lignes_, cause);
    }
    ouvert_ = 0;
}

int Sauvegarde::a_faire(int force)
{
    if (force)
        force_ = 1;
    if (force_)
        return 1;
    if (periode_ == 0)
        return 0;
    // With period 10, counts 0, 10 and 20 are due; -10 gives the same, the remainder being 0 for
    // the same counts.
    return compte_ % periode_ == 0 ? 1 : 0;
}

void Sauvegarde::regle_periode(int p) { periode_ = p; }

void Sauvegarde::avance_compte() { ++compte_; }

void Sauvegarde::ecrit_texte(const std::string& s)
{
    if (!ouvert_)
        erreur("ecriture sur fichier ferme");
    if (std::fputs(s.c_str(), fichier_) == EOF)
        retient_echec();
}

void Sauvegarde::ecrit_entier(int v)
{
    if (!ouvert_)
        erreur("ecriture sur fichier ferme");
    if (std::fprintf(fichier_, "%d", v) < 0)
        retient_echec();
}

void Sauvegarde::ecrit_octet(int v)
{
    if (!ouvert_)
        erreur("ecriture sur fichier sauvegarde non ouvert");
    if (std::fputc(v & 0xFF, fichier_) == EOF)
        retient_echec();
}

void Sauvegarde::ecrit_mot32(int v)
{
    if (!ouvert_)
        erreur("ecriture sur fichier sauvegarde non ouvert");
    // Unsigned, so that the shifts are well defined for negative values: -2 goes out as FE FF FF
    // FF.
    auto u = static_cast<unsigned>(v);
    for (int i = 0; i < 4; ++i)
        if (std::fputc((u >> (8 * i)) & 0xFF, fichier_) == EOF)
            retient_echec();
}

void Sauvegarde::retient_echec()
{
    // The first cause is kept; EIO replaces a zero errno, since 0 here means that no write failed.
    if (!cause_ecriture_)
        cause_ecriture_ = errno ? errno : EIO;
}

void Sauvegarde::debut_image(int largeur, int hauteur)
{
    if (!a_faire(0))
        return;
    if (lien_ && lien_->fenetre_active()) {
        lien_->debut_photo(largeur, hauteur);
        return;
    }
    // Period -5 at count 10 gives "genome_10.bmp"; a positive period empties and rewrites the same
    // file each time.
    cree(chemin_dans(dossier_, periode_ < 0 ? "genome_" + std::to_string(compte_) + ".bmp" : "genome.bmp"));
    for (unsigned char octet : entete_bmp(largeur, hauteur))
        ecrit_octet(octet);
    ++images_ecrites_;
}

void Sauvegarde::ligne_image(const unsigned char* ligne, int n)
{
    if (!a_faire(0))
        return;
    if (lien_ && lien_->fenetre_active()) {
        lien_->ligne_photo(ligne, n);
        return;
    }
    if (n < 0)
        n = 0;
    for (int i = 0; i < n; ++i)
        ecrit_octet(ligne[i] ? 0 : 255);
    // BMP rows fill whole groups of four bytes: a row of 10 pixels gets 2 more, one of 12 none.
    for (int i = n; i % 4 != 0; ++i)
        ecrit_octet(0);
}

void Sauvegarde::fin_image()
{
    // The null row marks the end of the picture for the window. It must go before `ferme`, which
    // clears `force_`: a forced picture might no longer be due afterwards.
    if (a_faire(0) && lien_ && lien_->fenetre_active())
        lien_->ligne_photo(nullptr, 0);
    ferme();
}

} // namespace tessara::noyau
