#include "support/genetique_test.h"

int tirage_pour(int indice, int n) { return static_cast<int>((static_cast<long long>(indice) * 32768 + n - 1) / n); }
