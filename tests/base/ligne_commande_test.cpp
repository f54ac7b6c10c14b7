// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ligne_commande.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace tessara::noyau;

namespace {

// Checks how analyse_ligne splits a command line into options, arguments and an error text. The
// helper builds the argc/argv pair that main would receive and declares --export as taking a value
// and --vite as taking none. A table of cases then goes through it, each compared field by field.
LigneCommande analyse(std::vector<std::string> mots)
{
    // The program name goes in before any pointer is taken: a later insertion could move the
    // strings and leave argv dangling.
    mots.insert(mots.begin(), "prog");
    std::vector<char*> argv;
    for (auto& m : mots)
        argv.push_back(m.data());
    argv.push_back(nullptr);
    return analyse_ligne(static_cast<int>(mots.size()), argv.data(), {{"--export"}, {"--vite", false}});
}

} // namespace

TEST(LigneCommande, OptionsBeforeTheArgumentValuesInTwoFormsAndTheirErrors)
{
    using Options = std::map<std::string, std::string>;
    struct Cas {
        std::vector<std::string> mots;
        Options options;
        std::vector<std::string> arguments;
        std::string erreur;
    } cas[] = {
        {{}, {}, {}, ""},
        {{"--export", "a.png", "run.tsd"}, {{"--export", "a.png"}}, {"run.tsd"}, ""},
        {{"--export=a.png", "--vite", "run.tsd"}, {{"--export", "a.png"}, {"--vite", ""}}, {"run.tsd"}, ""},
        // "--" ends the options; a lone "-" is a name.
        {{"--", "-x.tso"}, {}, {"-x.tso"}, ""},
        {{"-"}, {}, {"-"}, ""},
        {{"--export"}, {}, {}, "l'option --export attend une valeur"},
        {{"--vite=1"}, {}, {}, "option inconnue: --vite=1"},
        {{"-q"}, {}, {}, "option inconnue: -q"},
        {{"run.tsd", "--vite"}, {}, {"run.tsd", "--vite"}, "un seul argument attendu"},
    };
    for (const Cas& c : cas) {
        std::string texte;
        for (const auto& m : c.mots)
            texte += " " + m;
        SCOPED_TRACE(texte);
        const LigneCommande l = analyse(c.mots);
        EXPECT_EQ(l.erreur, c.erreur);
        // On an error only the message is compared; the arguments listed for "run.tsd --vite" are
        // not checked.
        if (c.erreur.empty()) {
            EXPECT_EQ(l.options, c.options);
            EXPECT_EQ(l.arguments, c.arguments);
        }
        EXPECT_FALSE(l.aide || l.version);
    }
}
