// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/genetique_test.h"

using namespace tessara::noyau;

// Rounds indice * 32768 / n up: 1 of 3 gives 10923.
int tirage_pour(int indice, int n) { return static_cast<int>((static_cast<long long>(indice) * 32768 + n - 1) / n); }
