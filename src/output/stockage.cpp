#include "output/stockage.h"

#include <cstdio>
#include <vector>

#include "output/journal.h"
#include "run/erreur.h"

namespace {
thread_local constinit Stockage* installe = nullptr;
} // namespace

Stockage& stockage()
{
    if (!installe)
        erreur("stockage non installe");
    return *installe;
}

void installe_stockage(Stockage* s) { installe = s; }

Stockage::Stockage(const std::string& nom)
{
    for (auto& ligne : lignes_)
        ligne.fill(-1);
    cree(nom);
    ferme();
    cle_sauvetage_ = enregistre_sauvetage([this] { sauve_tampon(); });
}

Stockage::~Stockage()
{
    // After a fatal error (an embedded run) the rescue wrote the lines.
    if (!drapeau_erreur) {
        moyennes();
        vide();
    }
    // Until the last lines are in the file, a fatal error must still write them.
    retire_sauvetage(cle_sauvetage_);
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
    rouvre();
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
}

void Stockage::moyennes()
{
    // Over every recorded line, written or not; truncated toward zero.
    int total = lignes_ecrites_ + nb_lignes_;
    int colonnes = largeur_ < NB_COLONNES ? largeur_ : NB_COLONNES;
    std::vector<int> m(colonnes, 0);
    for (int c = 0; c < colonnes; ++c)
        m[c] = total ? static_cast<int>(sommes_[c] / total) : 0;
    consigne_moyennes(m);
}

void Stockage::sauve_tampon()
{
    // Lines of 14 columns cannot be written (that is the fatal error itself).
    if (largeur_ <= 0 || largeur_ >= NB_COLONNES || nb_lignes_ == 0)
        return;
    // Struck while a batch was being prepared in the open file: none of it
    // is there yet, so the lines go to that file without reopening it.
    std::FILE* f = ouvert_ ? fichier_ : std::fopen(nom_.c_str(), "a");
    if (!f)
        return;
    for (int i = 0; i < nb_lignes_; ++i)
        std::fputs(texte_ligne(i).c_str(), f);
    std::fclose(f);
    fichier_ = nullptr;
    ouvert_ = 0;
}
