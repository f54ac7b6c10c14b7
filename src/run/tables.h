// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's own tables as text for other programs (the experiment tool,
// scripts): the columns of the curve data file a parameter file's run
// writes (`tessara --colonnes`) and every key of the parameter file
// (`tessara --cles`). Tab-separated, a header line first, one row a line.

#include <string>
#include <vector>

#include "model/colonnes_annee.h"

namespace tessara::noyau {

// "name	former	meaning", then one row per column, the year count first.
std::string texte_colonnes(const std::vector<DescriptionColonne>& colonnes);

// "key	meaning	unit	default	min	max	in_code	used_by", then one row
// per key in reading order; `in_code` is the value parameters set in code
// take when they leave the key out, empty when they must give it or when
// it is optional anyway (the default says which).
std::string texte_cles();

} // namespace tessara::noyau
