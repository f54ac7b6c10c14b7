// SPDX-License-Identifier: GPL-3.0-or-later
// A module that registers one number twice.
#include <tessara/scenario.h>

namespace {
class Rien : public tessara::scenario::Scenario {};
} // namespace

TESSARA_MODULE("double", "1.0", module)
{
    module.enregistre<Rien>(130, "premier");
    module.enregistre<Rien>(130, "second");
}
