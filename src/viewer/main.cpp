// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/traceur.h"

// Hands the command line to traceur_main and exits with its status.
int main(int argc, char** argv) { return traceur_main(argc, argv); }
