#include "support/genetique_test.h"

#include "genetics/table_genes.h"

GenesDeTest::GenesDeTest(const Cles& cles) : p(cles)
{
    table_genes() = TableGenes{};
    table_genes().declare();
}

int tirage_pour(int indice, int n) { return static_cast<int>((static_cast<long long>(indice) * 32768 + n - 1) / n); }
