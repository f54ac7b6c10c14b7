// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/fichier_courbes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string_view>
#include <vector>

#include "output/ecriture.h"

#include "output/journal.h"
#include "base/erreur.h"

namespace tessara::noyau {

const char* const MESSAGE_REPRISE_COURBES = "fichier de courbes du point de reprise absent ou plus court";

namespace {

// Whether `nom` can be opened for writing, the file left as it is (not
// created when missing). errno says why not. A missing file is tried as a
// file of another, unique name beside it: the file itself never appears
// before the run makes it (whoever watches for it, a script or a test,
// takes it for the sign that the first year has begun).
bool inscriptible(const std::string& nom)
{
    struct stat etat;
    if (::lstat(nom.c_str(), &etat) != 0 && errno == ENOENT) {
        std::string essai = nom + ".XXXXXX";
        int fd = ::mkostemp(essai.data(), O_CLOEXEC);
        if (fd < 0 && errno == ENAMETOOLONG) {
            // No room for the suffix: the file itself, removed at once.
            essai = nom;
            fd = ::open(nom.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        }
        if (fd >= 0) {
            ::close(fd);
            ::unlink(essai.c_str());
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    int fd = ::open(nom.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

Stockage::Stockage(const std::string& nom, Journal* journal, Depart depart) : journal_(journal)
{
    for (auto& ligne : lignes_)
        ligne.fill(-1);
    par_lignes_ = true;
    nom_ = nom;
    if (depart == Depart::reprise) {
        // Nothing of a continued run is written before `reprend_a`.
        termine_ = true;
        return;
    }
    if (depart == Depart::vide) {
        cree();
        ferme();
    } else if (!inscriptible(nom_)) {
        // Refused as the file's creation would be.
        precise_erreur("fichier '" + nom_ + "' : " + std::strerror(errno));
        erreur("creation fichier de sauvegarde");
    } else {
        a_vider_ = true;
    }
    cle_sauvetage_ = enregistre_sauvetage([this] { sauve_tampon(); });
}

Stockage::~Stockage()
{
    // After a fatal error (an embedded run) the rescue wrote the lines.
    if (!drapeau_erreur && !termine_) {
        try {
            termine();
        } catch (...) {
        }
    }
    // Until the last lines are in the file, a fatal error must still write them.
    if (cle_sauvetage_ >= 0)
        retire_sauvetage(cle_sauvetage_);
}

void Stockage::reprend_a(long long taille, const std::string& source)
{
    const std::string& depart = source.empty() ? nom_ : source;
    struct stat etat {};
    if (::stat(depart.c_str(), &etat) != 0 || !S_ISREG(etat.st_mode) || etat.st_size < taille) {
        const std::string detail = "'" + depart + "' : " +
                                   (::stat(depart.c_str(), &etat) != 0 ? std::string(std::strerror(errno))
                                                                       : std::to_string(etat.st_size) + " octets, " +
                                                                             std::to_string(taille) + " attendus");
        erreur(MESSAGE_REPRISE_COURBES, detail.c_str());
    }
    if (depart == nom_) {
        if (etat.st_size > taille) {
            annee_retiree_ = derniere_annee_apres(taille);
            if (::truncate(nom_.c_str(), taille) != 0)
                erreur(MESSAGE_REPRISE_COURBES, ("'" + nom_ + "' : " + std::strerror(errno)).c_str());
        }
    } else {
        std::string debut(static_cast<std::size_t>(taille), '\0');
        std::FILE* f = std::fopen(depart.c_str(), "rb");
        const bool lu = f && std::fread(debut.data(), 1, debut.size(), f) == debut.size();
        if (f)
            std::fclose(f);
        if (!lu)
            erreur(MESSAGE_REPRISE_COURBES, ("'" + depart + "' : lecture impossible").c_str());
        if (remplace_d_un_bloc(nom_, debut) != 0)
            erreur(MESSAGE_ECRITURE, ("'" + nom_ + "'").c_str());
    }
    termine_ = false;
    cle_sauvetage_ = enregistre_sauvetage([this] { sauve_tampon(); });
}

int Stockage::derniere_annee_apres(long long taille) const
{
    // A line holds at most 14 numbers: the end of the file holds the last
    // whole one. `taille`, the size at a checkpoint, is at a line's start.
    char fin[1024];
    const int fd = ::open(nom_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat etat {};
    off_t debut = 0;
    ssize_t n = -1;
    if (::fstat(fd, &etat) == 0 && etat.st_size > taille) {
        debut = std::max<off_t>(taille, etat.st_size - static_cast<off_t>(sizeof fin));
        n = ::pread(fd, fin, static_cast<std::size_t>(etat.st_size - debut), debut);
    }
    ::close(fd);
    if (n <= 0)
        return -1;
    const std::string_view texte(fin, static_cast<std::size_t>(n));
    const std::size_t fin_ligne = texte.find_last_of('\n');
    if (fin_ligne == std::string_view::npos || fin_ligne == 0)
        return -1;
    const std::size_t avant = texte.find_last_of('\n', fin_ligne - 1);
    if (avant == std::string_view::npos && debut != taille)
        return -1;
    const std::size_t debut_ligne = avant == std::string_view::npos ? 0 : avant + 1;
    int annee = 0;
    std::size_t k = debut_ligne;
    for (; k < fin_ligne && texte[k] >= '0' && texte[k] <= '9' && annee < 100000000; ++k)
        annee = annee * 10 + (texte[k] - '0');
    return k > debut_ligne ? annee : -1;
}

void Stockage::termine()
{
    if (termine_)
        return;
    termine_ = true;
    moyennes();
    vide();
}

void Stockage::commence()
{
    if (!a_vider_)
        return;
    a_vider_ = false;
    cree();
    ferme();
}

void Stockage::stocke(int valeur)
{
    if (!a_faire(0))
        return;
    if (nb_lignes_ >= NB_LIGNES || colonne_ >= NB_COLONNES)
        erreur("Depassement stockage");
    sommes_[colonne_] += valeur;
    lignes_[nb_lignes_][colonne_] = valeur;
    ++colonne_;
}

void Stockage::fin_ligne()
{
    if (a_faire(0)) {
        if (largeur_ != 0 && largeur_ != colonne_)
            erreur("Stockage desequilibre");
        if (largeur_ < colonne_)
            largeur_ = colonne_;
        lignes_[nb_lignes_][0] = compte_;
        if (copie_)
            copie_->emplace_back(lignes_[nb_lignes_].begin(), lignes_[nb_lignes_].begin() + colonne_);
        ++nb_lignes_;
        colonne_ = 1;
    }
    if (nb_lignes_ >= NB_LIGNES)
        vide();
}

void Stockage::fin_annee()
{
    fin_ligne();
    avance_compte();
}

std::string Stockage::texte_ligne(int i) const
{
    std::string texte;
    for (int c = 0; c < largeur_; ++c) {
        texte += std::to_string(lignes_[i][c]);
        texte += c + 1 < largeur_ ? '\t' : '\n';
    }
    return texte;
}

void Stockage::vide()
{
    if (a_vider_) {
        a_vider_ = false;
        cree();
    } else {
        rouvre();
    }
    struct stat etat {};
    taille_avant_lot_ = ::fstat(fileno(fichier_), &etat) == 0 ? etat.st_size : -1;
    // The batch goes out in one write, so a fatal error never leaves part of
    // it in the file.
    std::string lot;
    for (int i = 0; i < nb_lignes_; ++i) {
        if (largeur_ >= NB_COLONNES)
            erreur("erreur stockage");
        lot += texte_ligne(i);
    }
    ecrit_texte(lot);
    ferme();
    lignes_ecrites_ += nb_lignes_;
    nb_lignes_ = 0;
    taille_avant_lot_ = -1;
}

void Stockage::moyennes()
{
    // Over every recorded line, written or not; truncated toward zero.
    int total = lignes_ecrites_ + nb_lignes_;
    int colonnes = largeur_ < NB_COLONNES ? largeur_ : NB_COLONNES;
    std::vector<int> m(colonnes, 0);
    for (int c = 0; c < colonnes; ++c)
        m[c] = total ? static_cast<int>(sommes_[c] / total) : 0;
    if (journal_)
        journal_->consigne_moyennes(m);
}

namespace {

// Decimal text of `v` at `sortie`; the number of characters.
int texte_entier(int v, char* sortie)
{
    char chiffres[12];
    int n = 0;
    long long x = v < 0 ? -static_cast<long long>(v) : v;
    do {
        chiffres[n++] = static_cast<char>('0' + x % 10);
        x /= 10;
    } while (x > 0);
    int k = 0;
    if (v < 0)
        sortie[k++] = '-';
    while (n > 0)
        sortie[k++] = chiffres[--n];
    return k;
}

} // namespace

void Stockage::sauve_tampon()
{
    // Lines of 14 columns cannot be written (that is the fatal error itself).
    if (largeur_ <= 0 || largeur_ >= NB_COLONNES || nb_lignes_ == 0)
        return;
    // A file not emptied yet holds an earlier run's lines: they go.
    const int fd = ::open(nom_.c_str(), O_RDWR | (a_vider_ ? O_TRUNC : O_APPEND) | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    a_vider_ = false;
    // Struck while a batch was being written: what of it reached the file
    // goes, and the whole batch is written again. Its stream's buffer is
    // dropped so that nothing of it follows at exit.
    if (ouvert_ && fichier_)
        __fpurge(fichier_);
    if (taille_avant_lot_ >= 0)
        (void)!::ftruncate(fd, taille_avant_lot_);
    char ligne[NB_COLONNES * 12 + 1];
    for (int i = 0; i < nb_lignes_; ++i) {
        int n = 0;
        for (int c = 0; c < largeur_; ++c) {
            n += texte_entier(lignes_[i][c], ligne + n);
            ligne[n++] = c + 1 < largeur_ ? '\t' : '\n';
        }
        if (!ecrit_tout(fd, std::string_view(ligne, static_cast<std::size_t>(n)))) {
            coupe_a_la_derniere_ligne(fd);
            break;
        }
    }
    ::close(fd);
    nb_lignes_ = 0;
    taille_avant_lot_ = -1;
    fichier_ = nullptr;
    ouvert_ = 0;
}

} // namespace tessara::noyau
