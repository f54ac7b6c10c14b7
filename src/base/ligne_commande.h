// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line shared by tessara and traceur: options first, then at
// most one positional argument. `-h`/`--help` and `--version` answer at once;
// an unknown option, a missing option value or a second positional argument
// is a usage error (exit status 2) before anything is created.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tessara::noyau {

// Exit statuses of both programs. A headless run stopped by a signal exits
// with 128 + the signal.
constexpr int SORTIE_SUCCES = 0;
constexpr int SORTIE_ERREUR = 1;
constexpr int SORTIE_USAGE = 2;

struct OptionConnue {
    std::string nom;         // "--export"
    bool avec_valeur = true; // takes the next argument (or "--nom=valeur")
};

struct LigneCommande {
    bool aide = false;
    bool version = false;
    std::map<std::string, std::string> options; // by name, with their value (the last one given)
    std::map<std::string, int> fois;            // how many times each option was given
    std::vector<std::string> arguments;         // the positional arguments
    std::string erreur;                         // a usage error, else empty
};

// Reads argv[1..argc-1]. Options are only read before the first positional
// argument; "--" ends them. More than `max_arguments` positional arguments is
// a usage error.
LigneCommande analyse_ligne(int argc, char** argv, const std::vector<OptionConnue>& options,
                            std::size_t max_arguments = 1);

// "PROGRAMME VERSION (commit COMMIT)", with a line end.
std::string texte_version(const std::string& programme);

// The usage error on `sortie` ("PROGRAMME: ERREUR", the usage line, the
// pointer to --help); returns SORTIE_USAGE.
int erreur_usage(std::FILE* sortie, const std::string& programme, const std::string& erreur,
                 const std::string& usage);

} // namespace tessara::noyau
