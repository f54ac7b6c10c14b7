// SPDX-License-Identifier: GPL-3.0-or-later
// A module whose loading sends the program SIGINT: a stop request during
// the program's start-up, before any run file is opened.
#include <csignal>

#include <tessara/scenario.h>

namespace ts = tessara::scenario;

namespace {

class Rien : public ts::Scenario {};

} // namespace

TESSARA_MODULE("arret au chargement", "1.0", module)
{
    std::raise(SIGINT);
    module.enregistre<Rien>(161, "rien");
}
