// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// tessara's usage line and its --help text.

namespace tessara::noyau {

extern const char* const USAGE_TESSARA;
extern const char* const AIDE_TESSARA;

} // namespace tessara::noyau
