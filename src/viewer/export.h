// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// traceur --export: a whole curve file plotted into a picture (PNG or SVG),
// without a window on screen, through the panel's own drawing.

#include <string>
#include <vector>

// Fatal errors of the export; the detail is the picture's path.
extern const char* const MESSAGE_EXPORT_EXTENSION;
extern const char* const MESSAGE_EXPORT_ECRITURE;

// Size of the picture when none is given.
constexpr int LARGEUR_EXPORT = 800;
constexpr int HAUTEUR_EXPORT = 600;

// "LxH" in pixels, each from the panel's smallest size up to 10000; false
// when the text is anything else.
bool lit_taille(const std::string& texte, int& largeur, int& hauteur);

// Reads every line of `courbes` into a main window that is never shown,
// then writes the plot at the given size to `image`; `noms` name curves 0,
// 1, ... Needs the Qt application. Returns 0; a file that cannot be read, an
// extension other than .png and .svg, or a picture that cannot be written is
// a fatal error (status 1), checked in that order after the extension.
int exporte(const std::string& courbes, const std::string& image, int largeur, int hauteur,
            const std::vector<std::string>& noms);
