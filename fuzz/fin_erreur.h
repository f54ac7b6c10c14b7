// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// In a harness a fatal error is an expected outcome of a bad input: it is
// thrown back to the harness instead of ending the process.

#include <string>

#include "base/erreur.h"

using namespace tessara::noyau;

// ErreurFatale is the one an embedding program receives (base/erreur.h).
inline void installe_fin_erreur()
{
    remplace_fin_erreur([](const std::string& message) { throw ErreurFatale{message, "", ""}; });
}
