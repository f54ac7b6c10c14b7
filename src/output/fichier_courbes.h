// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The curve data file "BASE.tsd": one line of tab-separated integers per
// recorded year, the year count first, then the values stored that year.
//
// Lines are kept in memory and appended 256 at a time; the file stays closed
// between batches. At the end of the run the column means go to the run log
// and the remaining lines to the file. A fatal error still appends the whole
// lines recorded so far, so nothing recorded is lost.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "output/fichier_periodique.h"

namespace tessara::noyau {

class Journal;

// The message when the curve file of a run continued from its checkpoint is
// missing or shorter than it was then.
extern const char* const MESSAGE_REPRISE_COURBES;

class Stockage : public Sauvegarde {
public:
    static constexpr int NB_LIGNES = 256;
    static constexpr int NB_COLONNES = 14;

    // What the constructor does with the file: empties it at once; only
    // makes sure it can be written, leaving it as it is until the run's
    // first year (`commence`) or first write, so that a run stopped before
    // it computed anything leaves an earlier run's file whole; or leaves it
    // for `reprend_a`.
    enum class Depart { vide,
                        vide_au_debut,
                        reprise };

    // The means go to `journal` (none: they are only computed).
    explicit Stockage(const std::string& nom, Journal* journal = nullptr, Depart depart = Depart::vide);
    // `termine` when it was not called (a failure there is already logged
    // and reported: a destructor lets it go).
    ~Stockage() override;

    // A run continued from its checkpoint: the curve file `source` (this
    // one when empty), which must hold at least `taille` bytes, is cut back
    // to them (what a later part of the run wrote after the checkpoint
    // goes), or, when another, its first `taille` bytes are copied into this
    // one. Fatal when it is missing or shorter.
    void reprend_a(long long taille, const std::string& source = "");
    // The year count of the last line `reprend_a` cut off this file, -1
    // when it cut none.
    int annee_retiree() const { return annee_retiree_; }

    // Logs the means and writes the remaining lines; once. A failure is the
    // fatal error, thrown to an embedding program from here.
    void termine();
    // The run computes its first year: a file left for it is emptied now.
    void commence();
    // The run ends having computed nothing: nothing more is written (the
    // file stays as it is).
    void abandonne() { termine_ = true; }

    // One more value in the current line, when this year count is due.
    void stocke(int valeur);
    // Closes the current line (when due); a full buffer is written at once.
    void fin_ligne();
    // `fin_ligne`, then the next year count.
    void fin_annee();
    // Appends the buffered lines to the file and empties the buffer.
    void vide();
    // Means of columns 0 to `largeur` - 1 over every recorded line, written
    // or not, handed to the run log.
    void moyennes();

    // Columns of every line, fixed by the first recorded line.
    int largeur() const { return largeur_; }

    int nb_lignes() const { return nb_lignes_; }
    // When set, every recorded line is also appended there (year count
    // first), for a reader of the whole run.
    void garde_lignes(std::vector<std::vector<int>>* copie) { copie_ = copie; }
    int lignes_ecrites() const { return lignes_ecrites_; }

    // The checkpoint reads and restores the whole state (run/reprise.cpp).
    friend class Reprise;

private:
    std::string texte_ligne(int i) const;
    // The year count of the file's last whole line past `taille`, -1 when
    // none can be read.
    int derniere_annee_apres(long long taille) const;
    // Run by the fatal error routine and by a second stop request: appends
    // the buffered lines with plain system calls (no allocation, so that a
    // signal handler may run it), whole lines only.
    void sauve_tampon();

    Journal* journal_;
    std::array<std::array<int, NB_COLONNES>, NB_LIGNES> lignes_;
    // 64 bits: a long run must not wrap the sums behind the means.
    std::array<std::int64_t, NB_COLONNES> sommes_{};
    int lignes_ecrites_ = 0;
    int nb_lignes_ = 0;
    int colonne_ = 1;
    int largeur_ = 0;
    int cle_sauvetage_ = -1;
    bool termine_ = false;
    // Emptied by the first write (Depart::vide_au_debut).
    bool a_vider_ = false;
    int annee_retiree_ = -1;
    std::vector<std::vector<int>>* copie_ = nullptr;
    // Size of the file before the batch being written, -1 between batches.
    long long taille_avant_lot_ = -1;
};

} // namespace tessara::noyau
