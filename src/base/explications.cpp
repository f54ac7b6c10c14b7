// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/explications.h"

#include <map>

namespace tessara::noyau {

namespace {

// Turns a fatal message, often no more than a number, into advice for the person who ran the
// program, and makes text fit for a UTF-8 terminal. `explication` goes from the particular to the
// vague: known beginnings, fragments of run log messages, the table of exact messages, then the
// mere look of the text. Its comparisons are made on raw bytes, so it must receive the message
// before `en_utf8` has converted it. The two functions share nothing else, and the only thing kept
// between calls is a constant table.
constexpr const char* INTERNE = "contrôle interne du modèle en défaut : ce n'est pas votre fichier de paramètres ; "
                                "signalez-le avec le fichier .tso et la graine affichée";
constexpr const char* MEMOIRE = "mémoire épuisée : réduisez taille_max_population, nombre_mutants_depart ou "
                                "nombre_max_enfant";

// Filled on the first call, so an error raised while other static objects are being built still
// finds its text. Keys are compared whole, blanks and line end included: without its leading
// space, " 98617164" would be missed here and end as INTERNE instead of MEMOIRE. A text that ends
// with a space is left open on purpose, for `explication` to complete.
const std::map<std::string, const char*>& table()
{
    static const std::map<std::string, const char*> t = {
        {"3957105884", "le scénario lit un paramètre libre parametreN absent du fichier : ajoutez la ligne "
                       "\"parametreN valeur\" (voir docs/parametres.md, paramètres libres par scénario)"},
        {"996777I7", "un locusN vaut plus de 18 : les types de gènes vont de 0 à 18"},
        {"9477546385", "les gènes déclarés ne tiennent pas dans 210 bits : réduisez surface_gene ou le nombre de "
                       "locusN"},
        {"0386458000", "l'optimiseur (simulation 1) ne déclare pas de gènes : retirez les lignes locusN"},
        {"87434545437564", "le génome dépasse 210 bits : réduisez surface_gene"},
        {"8745437564", "nb_pts_cross vaut plus de 15 : le croisement garde au plus 15 points de coupure"},
        {"339494490", "un gène est lu hors du génome : déclarez au moins un locus (simulation 2) ou choisissez "
                      "simulation 1 ou 2"},
        {"0339494490", "la distance génétique est mesurée hors du génome : déclarez un locus \"temoin\" (type 2) "
                       "de surface_gene au moins 1"},
        {"334490499", "un gène est écrit hors du génome : vérifiez locus1 et surface_gene"},
        {"875483378", "un gène imposé vise un locus inexistant : "},
        {"7184194578445\n", "l'évaluation lit plus de bits que le génome n'en a : vérifiez evaluation"},
        {"499463", "evaluation doit valoir 0, 1 ou 2 en simulation 1"},
        {"449758763", "evaluation doit valoir 0, 1 ou 2 en simulation 1"},
        {"497863", "evaluation doit valoir 0, 1 ou 2 en simulation 1"},
        {"8569874390", "un groupe vide a voulu planifier des naissances : "},
        {"4946635234", "type d'échange inconnu : scenario doit valoir 3, 4 ou 7 pour les échanges"},
        {"53749669230", "type d'échange inconnu : scenario doit valoir 3, 4 ou 7 pour les échanges"},
        {" 49864171564", MEMOIRE},
        {" 54987511687", MEMOIRE},
        {" 98617164", MEMOIRE},
        {" 42689238412", MEMOIRE},
        {" 76508A240", MEMOIRE},
        {" 3961096564", MEMOIRE},
        {" 4289381", MEMOIRE},
        {"plus de place", MEMOIRE},
        {"amplitude de bruit", "niveau_bruit doit aller de 0 à 99"},
        {"taille_max_de_groupe doit etre positive", "donnez taille_max_de_groupe d'au moins 1"},
        {"Depassement stockage", "une ligne de courbes aurait plus de 14 colonnes : désactivez des aff_locus_N "
                                 "ou aff_distance"},
        {"Stockage desequilibre", "les lignes de courbes changent de largeur : "},
        {"erreur ouverture", "le fichier de paramètres ne s'ouvre pas : vérifiez son nom (BASE.tso) et ses droits"},
        {"creation fichier de sauvegarde", "le fichier de sortie ne peut pas être créé : vérifiez les droits "
                                           "d'écriture et la place du dossier courant"},
        {"trace: periode nulle", "la période d'affichage est nulle : donnez aff_periode d'au moins 1"},
    };
    return t;
}

} // namespace

std::string explication(const std::string& message)
{
    // The beginning is 21 bytes long, so `substr(21)` leaves the key alone: "Erreur fich config :
    // age_max" gives "clé age_max absente...". Both numbers change together if the wording does.
    if (message.rfind("Erreur fich config : ", 0) == 0)
        return "clé " + message.substr(21) +
               " absente, sans entier après elle, ou hors de ses valeurs : voir docs/parametres.md";
    if (message.rfind("gene non declare: ", 0) == 0)
        return "une règle du scénario lit un gène qu'aucun locusN ne déclare : ajoutez-le (voir "
               "docs/parametres.md, locus1 à locus7)";
    // The run log is kept only where tessara.mem exists: these errors come
    // when it does, and creating it is no remedy.
    if (message.find("'tessara.sgn'") != std::string::npos)
        return "tessara.sgn, qui nomme les colonnes du journal tessara.mem, ne peut être ni créé ni remplacé : "
               "vérifiez les droits d'écriture du dossier du run";
    // Stays after the test for 'tessara.sgn', which the wider fragment used here would match too,
    // giving the wrong advice.
    if (message.find("impossible \x85 ouvrir") != std::string::npos || message.find("'tessara.") != std::string::npos)
        return "le journal des runs tessara.mem ne s'ouvre pas en écriture : vérifiez ses droits et ceux de son "
               "dossier";
    auto it = table().find(message);
    if (it != table().end()) {
        // A copy, since INTERNE may be appended: "875483378" has a text ending in ": " and gets
        // both parts, while "334490499" is returned as it stands.
        std::string texte = it->second;
        // A few messages are raised only when the model breaks its own rules.
        if (!texte.empty() && texte.back() == ' ')
            return texte + INTERNE;
        return texte;
    }
    // Last resort for a bare code the table does not know. Digits, spaces, line ends and capitals
    // with at least one digit count as an internal check, so "12A" gives INTERNE. Any other
    // character means words that speak for themselves, as in "point de reprise illisible", and the
    // result is empty, as it is for an empty message.
    bool chiffres = false;
    for (char c : message)
        if (c >= '0' && c <= '9')
            chiffres = true;
        else if (c != ' ' && c != '\n' && !(c >= 'A' && c <= 'Z'))
            return "";
    return chiffres ? INTERNE : "";
}

std::string en_utf8(const std::string& texte)
{
    std::string sortie;
    const std::size_t n = texte.size();
    for (std::size_t i = 0; i < n;) {
        // Unsigned, or bytes from 0x80 up would be negative where `char` is signed and fail every
        // range test below. The lead byte then gives the sequence length; 0xC0 and 0xC1 are left
        // out because they could only begin overlong forms.
        const auto c = static_cast<unsigned char>(texte[i]);
        // A well-formed UTF-8 sequence (a path with accents) passes as it is.
        std::size_t longueur = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0           ? 3
                                                       : c >= 0xC2 && c < 0xE0 ? 2
                                                                               : 0;
        // Bytes from 0xF5 up fell into the 3-byte case above, yet begin no UTF-8 sequence.
        if (c >= 0xF5)
            longueur = 0;
        // The length is compared with the end first, so the loop never reads past the text when a
        // sequence is cut short.
        bool sequence = longueur > 0 && i + longueur <= n;
        for (std::size_t k = 1; sequence && k < longueur; ++k)
            sequence = (static_cast<unsigned char>(texte[i + k]) & 0xC0) == 0x80;
        // Tested before the lone 0x85 below: in C3 85 ("Å") that byte belongs to the letter and
        // must not become "à".
        if (sequence) {
            sortie.append(texte, i, longueur);
            i += longueur;
            continue;
        }
        if (c == 0x85)
            sortie += "\xC3\xA0"; // à, as the DOS code page wrote it
        else if (c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7F))
            sortie += static_cast<char>(c);
        else
            sortie += '?';
        // Only one byte is given up, so what follows a broken lead byte is examined afresh: C3 41
        // becomes "?A".
        ++i;
    }
    return sortie;
}

} // namespace tessara::noyau
