// SPDX-License-Identifier: GPL-3.0-or-later
// A module built for another version of the scenario interface.
#include <tessara/scenario.h>

#undef TESSARA_SCENARIO_INTERFACE
#define TESSARA_SCENARIO_INTERFACE 99

namespace {
class Rien : public tessara::scenario::Scenario {};
} // namespace

TESSARA_MODULE("autre_version", "1.0", module) { module.enregistre<Rien>(120, "rien"); }
