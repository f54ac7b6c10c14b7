#pragma once
// tessara's usage line and its --help text.

extern const char* const USAGE_TESSARA;
extern const char* const AIDE_TESSARA;
