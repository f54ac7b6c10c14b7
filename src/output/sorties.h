// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run's listener of its model's reports (genetics/sortie.h): the text
// display, the genome pictures (to the genome window through the display
// link while one is open, else to BMP files), the alliance file
// "alliance.gaj" and the maze files "best.sol" and "bestsol.sol", all in the
// run's directory.

#include <memory>
#include <string>
#include <string_view>

#include "genetics/sortie.h"
#include "output/affichage.h"

namespace tessara::noyau {

class Sauvegarde;
class Trace;

class Sorties final : public Sortie {
public:
    explicit Sorties(std::string dossier = "");
    ~Sorties() override;
    Sorties(const Sorties&) = delete;
    Sorties& operator=(const Sorties&) = delete;

    // The display link whose window receives the pictures while one is open
    // (none: every picture goes to a file).
    void relie(Trace* trace);
    // A picture every `periode` periods (see Sauvegarde::a_faire).
    void regle_periode_images(int periode);

    void texte(std::string_view s) override { affichage_.texte(s); }
    void entier(int v) override { affichage_.entier(v); }
    void fin_ligne() override { affichage_.fin_ligne(); }
    void tabule(int largeur) override { affichage_.tabule(largeur); }
    void retient(std::string_view etiquette, int valeur, bool dernier) override
    {
        affichage_.retient(etiquette, valeur, dernier);
    }

    bool image_due(int force) override;
    void debut_image(int largeur, int hauteur) override;
    void ligne_image(const unsigned char* ligne, int n) override;
    void fin_image() override;
    void fin_periode() override;

    void debut_alliances(int nombre) override;
    void alliance(int patron, int suiveur) override;
    void fin_alliances(int nombre, int numerotes) override;

    void dessin_labyrinthe(std::string_view texte) override;
    void chemin_labyrinthe(std::string_view texte) override;

    const Affichage& affichage() const { return affichage_; }
    // Closes the picture writer; the number of pictures written to BMP files.
    // Nothing is reported after.
    int ferme_images();

    // The checkpoint reads and restores the whole state (run/reprise.cpp).
    friend class Reprise;

private:
    std::string dossier_;
    Affichage affichage_;
    std::unique_ptr<Sauvegarde> images_;
    // The alliance file being made, written whole at its end.
    std::string alliances_;
};

} // namespace tessara::noyau
