// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// traceur: plots a curve data file in the main window, one line per timer
// tick, starting continuous, or exports the plot to a picture.

#include <string>

#include "viewer/fichier_courbes.h"

class QWidget;

// Fatal error when no display can be opened.
extern const char* const MESSAGE_TRACEUR_SANS_AFFICHAGE;

// The file dialog; the chosen file's name, empty when the user cancels.
std::string demande_fichier(QWidget* parent);

// The program: options first (-h/--help, --version, --noms, --export,
// --size), then no argument (the dialog asks for the file) or one, the file.
// Exit status 0 once the user quits or the export is written, 1 on a fatal
// error, 2 for a wrong command line (nothing created).
int traceur_main(int argc, char** argv);
