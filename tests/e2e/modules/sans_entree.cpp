// SPDX-License-Identifier: GPL-3.0-or-later
// A shared library that is no scenario module: no entry point.
extern "C" int tessara_autre_chose() { return 1; }
