#include "run/pilote.h"

#include <gtest/gtest.h>

TEST(NomDeBase, CutsTheFileNameAtItsFirstDotAndKeepsTheDirectory)
{
    struct Cas {
        const char* argument;
        const char* base;
    } cas[] = {
        {"run3.tso", "run3"}, {"run3", "run3"},           {"a.b.tso", "a"},
        {"..x.tso", "x"},     {"./exp1.tso", "./exp1"},   {"runs/a.b.tso", "runs/a"},
        {"...", "tessara"},   {".", "tessara"},           {"runs/..", "runs/tessara"},
        {"/tmp/r.v2/e.tso", "/tmp/r.v2/e"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(nom_de_base(c.argument), c.base) << c.argument;
    std::string longue(3000, 'n');
    EXPECT_EQ(nom_de_base(longue + ".tso"), longue);
}
