// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ligne_commande.h"

#include "base/version.h"

namespace tessara::noyau {

// Sorts the arguments in one pass into flags, options with their values, and positional arguments,
// without printing or exiting: the caller looks at `erreur`, `aide` and `version` and decides. The
// first error stops the pass, so what was gathered before it remains in the result. `erreur_usage`
// then prints that error and gives the exit status.
LigneCommande analyse_ligne(int argc, char** argv, const std::vector<OptionConnue>& options,
                            std::size_t max_arguments)
{
    LigneCommande ligne;
    bool fin_options = false;
    for (int i = 1; i < argc && ligne.erreur.empty(); ++i) {
        const std::string argument = argv[i] ? argv[i] : "";
        // A lone "-" is a name, not an option.
        if (fin_options || argument.size() < 2 || argument[0] != '-') {
            ligne.arguments.push_back(argument);
            // Options after the argument would be read as a second argument.
            fin_options = true;
            continue;
        }
        if (argument == "--") {
            fin_options = true;
            continue;
        }
        if (argument == "-h" || argument == "--help") {
            ligne.aide = true;
            continue;
        }
        if (argument == "--version") {
            ligne.version = true;
            continue;
        }
        // Cut at the first '=' only, so "--export=a=b" has the value "a=b"; without one, `substr`
        // takes the whole argument.
        const std::string::size_type egal = argument.find('=');
        const std::string nom = argument.substr(0, egal);
        const OptionConnue* connue = nullptr;
        for (const OptionConnue& o : options)
            if (o.nom == nom)
                connue = &o;
        if (connue)
            ++ligne.fois[nom];
        // A flag given a value, as in "--nom=x", is refused like an unknown name.
        if (!connue || (!connue->avec_valeur && egal != std::string::npos)) {
            ligne.erreur = "option inconnue: " + argument;
        } else if (!connue->avec_valeur) {
            // Stored empty, so a flag's presence shows by its key in the map, not by its value.
            ligne.options[nom] = "";
        } else if (egal != std::string::npos) {
            ligne.options[nom] = argument.substr(egal + 1);
        } else if (i + 1 < argc && argv[i + 1]) {
            // Taken as it is, even with a leading dash: "--export --help" makes "--help" the
            // value, and `++i` keeps it from being read as an option.
            ligne.options[nom] = argv[++i];
        } else {
            ligne.erreur = "l'option " + nom + " attend une valeur";
        }
    }
    // Checked last, so an option error is reported first.
    if (ligne.erreur.empty() && ligne.arguments.size() > max_arguments)
        ligne.erreur = max_arguments == 1 ? "un seul argument attendu" : "trop d'arguments";
    return ligne;
}

std::string texte_version(const std::string& programme)
{
    return programme + " " + TESSARA_VERSION + " (commit " + TESSARA_COMMIT + ")\n";
}

int erreur_usage(std::FILE* sortie, const std::string& programme, const std::string& erreur,
                 const std::string& usage)
{
    std::fprintf(sortie, "%s: %s\n%s\n'%s --help' pour l'aide.\n", programme.c_str(), erreur.c_str(),
                 usage.c_str(), programme.c_str());
    // Returned so that the caller can print and leave with the status in one statement.
    return SORTIE_USAGE;
}

} // namespace tessara::noyau
