#include "run/pilote.h"

std::string nom_de_base(const std::string& argument)
{
    // Only the file name is cut at its first '.': "./exp1.tso" is "./exp1".
    std::string::size_type barre = argument.rfind('/');
    std::string dossier = barre == std::string::npos ? "" : argument.substr(0, barre + 1);
    std::string fichier = barre == std::string::npos ? argument : argument.substr(barre + 1);
    std::string::size_type debut = fichier.find_first_not_of('.');
    if (debut == std::string::npos)
        return dossier + "tessara";
    std::string::size_type fin = fichier.find('.', debut);
    return dossier + fichier.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
}

// Work in progress: the run objects land with the model.
int tessara_main(int argc, char** argv)
{
    if (argc > 2)
        return 0;
    std::string base = argc == 2 ? nom_de_base(argv[1]) : "tessara";
    return base.empty() ? 1 : 0;
}
