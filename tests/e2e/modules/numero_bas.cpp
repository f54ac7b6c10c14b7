// SPDX-License-Identifier: GPL-3.0-or-later
// A module that takes a built-in scenario's number.
#include <tessara/scenario.h>

namespace {
class Rien : public tessara::scenario::Scenario {};
} // namespace

TESSARA_MODULE("numero_bas", "1.0", module) { module.enregistre<Rien>(7, "rien"); }
