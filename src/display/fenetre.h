// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application object and the main window, one of each per process, and
// what the rest of the program needs of them: start the event loop, show a
// fatal error in a box, and know beforehand whether a display can be opened.

#include <QString>

#include <functional>
#include <string>

class GameBoard;

// Creates the Qt application from (argc, argv) unless the process already
// has one; it is never destroyed.
void cree_application(int argc, char** argv);

// Creates the Qt application from (argc, argv) (unless the process already
// has one), then the main window, makes it the main window and shows it, and
// registers the error box with the fatal error routine. Always 1. Neither
// object is ever destroyed.
int creer_fenetre(int argc, char** argv);

// Starts continuous when `mode` is 1, paused otherwise, then runs the event
// loop until the user quits; the timer is stopped when it returns. Always 1.
int lance_boucle(int mode);

// The main window; null until creer_fenetre.
GameBoard* fenetre_principale();
void installe_fenetre_principale(GameBoard* fenetre);

// Whether Qt will find a display for its platform: a platform that needs no
// server (offscreen, minimal, vnc, ...) named by QT_QPA_PLATFORM, an X server
// that accepts a connection for xcb (the default), a Wayland socket for
// wayland. Without one, creating the application would abort the process.
using LectureEnvironnement = std::function<const char*(const char*)>;
bool affichage_disponible();
bool affichage_disponible(const LectureEnvironnement& variable);

// The box's text: the message, a line end and the detail. The byte 0x85 of
// the run log messages (a-grave in code page 850) shows as "à"; valid UTF-8
// (file names) stays as it is, other bytes are read as Latin-1.
QString texte_erreur(const std::string& message, const std::string& detail);

// The fatal error box, "Erreur Tessara", shown only once the main window
// exists; `parent` is a QWidget* or null.
void presente_erreur(const std::string& message, const std::string& detail, void* parent);
