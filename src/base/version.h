// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The project version and the commit the programs were built from, written
// at build time (cmake/version.cmake); "inconnu" outside a git checkout.

namespace tessara::noyau {

extern const char* const TESSARA_VERSION;
extern const char* const TESSARA_COMMIT;

} // namespace tessara::noyau
