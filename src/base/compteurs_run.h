// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a run counts as it goes: its year and its deaths. The run owns them
// (model/contexte.h hands them down); its parameters stay as read.

namespace tessara::noyau {

struct CompteursRun {
    int annee = -1; // -1 before the first year
    int nb_morts = 0;
};

} // namespace tessara::noyau
