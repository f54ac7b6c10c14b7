// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// traceur's usage line and its --help text.

extern const char* const USAGE_TRACEUR;
extern const char* const AIDE_TRACEUR;
