// SPDX-License-Identifier: GPL-3.0-or-later
// A module that registers nothing.
#include <tessara/scenario.h>

TESSARA_MODULE("vide", "1.0", module) { (void)module; }
