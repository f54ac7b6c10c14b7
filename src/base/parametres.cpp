// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/parametres.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "base/cles_parametres.h"
#include "base/erreur.h"

namespace tessara::noyau {

namespace {

bool blanc(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// What follows a key: an integer, no integer at all, or one that does not
// fit in 32 bits (kept as written, for the message that refuses it).
struct Valeur {
    enum class Etat { entier,
                      absent,
                      trop_grand } etat = Etat::absent;
    int entier = 0;
    std::string texte;
};

// Reads "[sign]digits" after white space, as a 32-bit value. Anything after
// the digits is left alone ("12abc" is 12, "0x10" is 0).
Valeur lit_entier(std::string_view t, std::size_t i)
{
    while (i < t.size() && blanc(t[i]))
        ++i;
    std::size_t debut = i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    std::size_t chiffres = i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
        ++i;
    if (i == chiffres)
        return {};
    std::string texte(t.substr(debut, i - debut));
    errno = 0;
    long long v = std::strtoll(texte.c_str(), nullptr, 10);
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return {Valeur::Etat::trop_grand, 0, texte.size() > 40 ? texte.substr(0, 40) + "..." : texte};
    return {Valeur::Etat::entier, static_cast<int>(v), texte};
}

// A value the program cannot hold has no run: refused whatever the key.
[[noreturn]] void refuse_trop_grand(const std::string& cle, const std::string& texte)
{
    const CleParametre* c = cle_parametre(cle);
    const std::string plage = c ? texte_plage(*c) : std::to_string(INT_MIN) + ".." + std::to_string(INT_MAX);
    precise_erreur("la valeur " + texte + " de la clé " + cle +
                   " ne tient pas dans un entier de 32 bits ; valeurs acceptées : " + plage +
                   " (voir docs/parametres.md)");
    erreur("Erreur fich config : " + cle, "valeur " + texte + " refusee, acceptees : " + plage);
}

// Skips the rest of the line at `i`, its line end included.
void passe_la_ligne(std::string_view t, std::size_t& i)
{
    while (i < t.size() && t[i] != '\n')
        ++i;
    if (i < t.size())
        ++i;
}

// The first word of every line, with what follows it: a value, or none when
// no integer stands there. Only the first line of a word counts. Built in one
// pass, so that a file of huge comment lines is read once and not once per key.
class PremieresLignes {
public:
    explicit PremieresLignes(std::string_view t)
    {
        std::size_t i = 0;
        while (true) {
            while (i < t.size() && blanc(t[i]))
                ++i;
            if (i >= t.size())
                break;
            std::size_t debut = i;
            while (i < t.size() && !blanc(t[i]))
                ++i;
            std::string_view mot = t.substr(debut, i - debut);
            // No key is longer than this: longer words are only skipped.
            if (mot.size() <= 80 && !lignes_.count(mot))
                lignes_[mot] = lit_entier(t, i);
            passe_la_ligne(t, i);
        }
    }

    // The value of `cle`; none when absent or not followed by an integer.
    // One that does not fit in 32 bits is fatal, naming the key and value.
    std::optional<int> valeur(const std::string& cle) const
    {
        auto it = lignes_.find(cle);
        if (it == lignes_.end() || it->second.etat == Valeur::Etat::absent)
            return std::nullopt;
        if (it->second.etat == Valeur::Etat::trop_grand)
            refuse_trop_grand(cle, it->second.texte);
        return it->second.entier;
    }

private:
    std::unordered_map<std::string_view, Valeur> lignes_;
};

} // namespace

Parametres::Parametres(const std::string& chemin) { lit(chemin); }

int Parametres::lit_cle(std::string_view t, const std::string& cle, int& destination, bool obligatoire)
{
    if (std::optional<int> v = PremieresLignes(t).valeur(cle)) {
        destination = *v;
        return 1;
    }
    if (obligatoire)
        erreur("Erreur fich config : " + cle);
    return 0;
}

void Parametres::lit(const std::string& chemin)
{
    std::ifstream f(chemin, std::ios::binary);
    if (!f)
        erreur("erreur ouverture", chemin);
    std::stringstream tampon;
    tampon << f.rdbuf();
    lit_texte(tampon.str());
}

std::unique_ptr<Parametres> Parametres::depuis_texte(const std::string& contenu)
{
    auto p = std::make_unique<Parametres>();
    p->lit_texte(contenu);
    return p;
}

void Parametres::verifie_cle(const std::string& cle, int valeur)
{
    const CleParametre* c = cle_parametre(cle);
    if (!c)
        erreur("cle de parametre inconnue : " + cle);
    verifie_valeur(*c, valeur);
}

void Parametres::lit_texte(std::string_view contenu)
{
    texte_.assign(contenu);
    const PremieresLignes lignes(contenu);

    // Each value is checked as soon as it is read, so the first refused key
    // in reading order is the one reported.
    cles_demandees_.clear();
    auto lit_et_verifie = [&](const std::string& cle, int& champ) {
        cles_demandees_.push_back(cle);
        std::optional<int> v = lignes.valeur(cle);
        if (!v)
            return 0;
        if (const CleParametre* c = cle_parametre(cle))
            verifie_valeur(*c, *v);
        champ = *v;
        return 1;
    };
    auto obligatoire = [&](const char* cle, int& champ) {
        if (!lit_et_verifie(cle, champ))
            erreur(std::string("Erreur fich config : ") + cle);
    };
    auto optionnel = [&](const std::string& cle, int& champ) {
        champ = 0;
        return lit_et_verifie(cle, champ);
    };

    obligatoire("niveau_affichage", niveau_affichage);
    obligatoire("simulation", simulation);
    if (simulation == 1)
        scenario = 0;
    else if (simulation == 2)
        obligatoire("scenario", scenario);

    obligatoire("sauve_periode", sauve_periode);
    obligatoire("photo_periode", photo_periode);
    obligatoire("nb_periodes_de_vie", nb_periodes_de_vie);
    obligatoire("aff_periode", aff_periode);
    obligatoire("convergence", convergence);
    obligatoire("taille_max_population", taille_max_population);
    obligatoire("age_max", age_max);
    obligatoire("vitalite_max", vitalite_max);
    obligatoire("vitalite_min", vitalite_min);
    obligatoire("taille_max_de_groupe", taille_max_de_groupe);
    obligatoire("nombre_max_enfant", nombre_max_enfant);
    obligatoire("male_esp_enfant", male_esp_enfant);
    obligatoire("age_reproduction", age_reproduction);
    obligatoire("taux_migration", taux_migration);
    obligatoire("taux_mutation", taux_mutation);
    obligatoire("surface_gene", surface_gene);
    obligatoire("nb_pts_cross", nb_pts_cross);
    obligatoire("deperissement", deperissement);
    obligatoire("taux_accident", taux_accident);
    obligatoire("niveau_bruit", niveau_bruit);
    obligatoire("accident", accident);
    obligatoire("nombre_mutants_depart", nombre_mutants_depart);
    obligatoire("evaluation", evaluation);
    obligatoire("partage_genetique", partage_genetique);
    obligatoire("interpgen", interpgen);
    obligatoire("nb_interactions", nb_interactions);

    for (int i = 0; i < NB_PARAMETRES_LIBRES; ++i) {
        presence_parametres[i] = 0;
        presence_parametres[i] = optionnel("parametre" + std::to_string(i + 1), valeurs_parametres[i]);
    }

    // The loci stop at the first one missing: locus4 is ignored without locus3.
    bool suite = simulation == 2;
    for (int n = 0; n < NB_LOCI; ++n) {
        if (suite)
            suite = optionnel("locus" + std::to_string(n + 1), locus[n]) == 1;
        else
            locus[n] = 0;
    }

    optionnel("aff_score_max", aff_score_max);
    optionnel("aff_score_moyen", aff_score_moyen);
    optionnel("aff_distance", aff_distance);
    for (int k = 0; k < NB_LOCI; ++k)
        optionnel("aff_locus_" + std::to_string(k + 1), aff_locus[k]);
    for (int k = 0; k < NB_LOCI; ++k)
        optionnel("aff_ecart_" + std::to_string(k + 1), aff_ecart[k]);
    for (int l = 0; l < NB_LOCI; ++l)
        for (int c = 0; c < NB_LOCI; ++c)
            optionnel("aff_corr_" + std::to_string(l + 1) + "_" + std::to_string(c + 1), aff_corr[l][c]);

    graine_donnee = optionnel("graine", graine);

    // Refusals that depend on the mode, once the file has been read whole
    // (a missing key is reported first, as it always was).
    verifie_mode(simulation, evaluation);
}

void Parametres::parametre_absent(int indice) const
{
    const std::string mode = simulation == 1 ? "simulation 1, evaluation " + std::to_string(evaluation)
                                             : "simulation " + std::to_string(simulation) + ", scenario " +
                                                   std::to_string(scenario);
    precise_erreur("parametre" + std::to_string(indice) + " manque : le mode en cours (" + mode +
                   ") le lit ; ajoutez la ligne \"parametre" + std::to_string(indice) + " VALEUR\"");
    erreur("3957105884");
}

int Parametres::parametre_stocke(int indice) const { return valeurs_parametres[indice - 1]; }

} // namespace tessara::noyau
