// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Output files opened and closed around each batch of writes, with a
// recording period and a year count deciding when something is due.
//
// A plain Sauvegarde without a name of its own is the genome picture writer:
// it sends each picture to the genome window through the display link, or
// writes it as an 8-bit BMP file when no window is active.

#include <cstdio>
#include <string>
#include <utility>

namespace tessara::noyau {

class Trace;

class Sauvegarde {
public:
    Sauvegarde();
    // A file still open here means a batch or a picture was begun and never
    // finished: fatal ("fin de programme avec fichier ouvert").
    virtual ~Sauvegarde();
    Sauvegarde(const Sauvegarde&) = delete;
    Sauvegarde& operator=(const Sauvegarde&) = delete;

    // Takes `nom` as the file name when one is given, then creates (empties)
    // the named file and opens it. Without any name nothing is opened.
    void cree(const std::string& nom = "");
    // Opens the named file again, for appending.
    void rouvre();
    // Ends a forced recording and closes the file when open. Any write that
    // failed since the opening is fatal here, naming the file.
    void ferme();

    // Whether this year count is due: always while forced (a non-zero `force`
    // starts a forced recording), never with period 0, else when `compte` is a
    // multiple of the period (a negative period acts like its absolute value).
    int a_faire(int force);
    void regle_periode(int p);
    void avance_compte();

    void ecrit_texte(const std::string& s);
    void ecrit_entier(int v);
    // Low 8 bits of `v`.
    void ecrit_octet(int v);
    // Four bytes, least significant first.
    void ecrit_mot32(int v);

    // Genome picture of `hauteur` rows of `largeur` pixels; each operation does
    // nothing unless the picture is due, and `fin_image` always ends a forced
    // recording. Files are "genome.bmp", or "genome_%d.bmp" with the year
    // count when the period is negative.
    void debut_image(int largeur, int hauteur);
    // One row, one byte per bit: a set bit is black, a clear one white.
    void ligne_image(const unsigned char* ligne, int n);
    void fin_image();

    // The display link whose window receives the pictures while one is
    // active (none: every picture goes to a file), and the directory of the
    // picture files ("" : the current one).
    void relie(Trace* lien, std::string dossier = "")
    {
        lien_ = lien;
        dossier_ = std::move(dossier);
    }

    int compte() const { return compte_; }
    // Genome pictures written to BMP files so far.
    int images_ecrites() const { return images_ecrites_; }
    int periode() const { return periode_; }
    int ouvert() const { return ouvert_; }
    int force() const { return force_; }
    const std::string& nom() const { return nom_; }

    // The checkpoint reads and restores the whole state (run/reprise.cpp).
    friend class Reprise;

protected:
    Trace* lien_ = nullptr;
    std::string dossier_;
    std::string nom_;
    int periode_ = 1;
    int ouvert_ = 0;
    std::FILE* fichier_ = nullptr;
    int force_ = 0;
    int compte_ = 0;
    int images_ecrites_ = 0;
    // A text of whole lines: a failed write cuts it back to its last one.
    bool par_lignes_ = false;

private:
    // Keeps the reason of the first failed write, reported at `ferme`.
    void retient_echec();
    int cause_ecriture_ = 0;
};

} // namespace tessara::noyau
