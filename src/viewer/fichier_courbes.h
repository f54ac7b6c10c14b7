// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The curve data file being plotted: opened, then read one line per timer
// tick into the main window's curves (traceur's window and its export share
// it). Each line holds the x value then the y values of curves 0 to 6,
// separated by one character (a tab in tessara's files).

#include <cstdio>
#include <string>
#include <vector>

class GameBoard;

// Fatal error of a file that cannot be read (detail: its path).
extern const char* const MESSAGE_FICHIER_INTROUVABLE;

// Opens the curve data file for reading (`ouvre_courbes`); 1. A file that
// cannot be opened, a name that is no regular file or pipe (a directory, a
// device), or an empty name ends the program through the fatal error
// routine, with the main window as the parent of its box; stderr says why.
int ouvre_fichier(const char* chemin);
// Opens a curve file once, for reading: a regular file or a pipe (which
// waits for a program to write into it, saying so on stderr). Anything else
// (nothing there, a directory, a device, no name, no permission) gives null
// and `raison` says why, naming the path; a device is never opened.
std::FILE* ouvre_courbes(const std::string& nom, std::string& raison);
void ferme_fichier();

// The viewer's step function: reads one line and adds its points to the main
// window's curves. A line longer than a tick's share of characters is read
// over several ticks. Returns -1 once the file is finished, else `mode`. A token
// that is not a number ends the plot there as the end of the file would, with
// one warning naming its line.
int lit_ligne(int mode);

// Names curves 0, 1, ... of the window (`--noms`); an empty name is none.
void nomme_courbes(GameBoard& fenetre, const std::vector<std::string>& noms);
