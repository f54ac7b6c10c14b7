/*
 * Fills a run's integer settings from a text in which the first word of a line is a key and the
 * integer after it the value. A file or a string ends up in lit_texte, which asks lit_cle for one
 * key at a time; each request scans the text again from its start, so the order of lines matters
 * only when a key is repeated: the first one decides. A mandatory key that cannot be read goes to
 * erreur, an optional one becomes 0. The settings in use are reached through one pointer per
 * thread.
 */
#include "run/parametres.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "genetics/optimisation.h"
#include "run/erreur.h"
#include "run/trace.h"

namespace {

// The cast is needed because isspace is undefined for negative values, which a plain char holds
// for accented letters on many platforms.
bool blanc(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Reads "[sign]digits" after white space, as a 32-bit value. Anything after
// the digits is left alone ("12abc" is 12, "0x10" is 0).
bool lit_entier(std::string_view t, std::size_t& i, int& valeur)
{
    // A line end is white space too, so the value may stand on the line after its key.
    while (i < t.size() && blanc(t[i]))
        ++i;
    std::size_t debut = i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    std::size_t chiffres = i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
        ++i;
    if (i == chiffres)
        return false;
    // A value that does not fit in 32 bits is not an integer of this file.
    std::string texte(t.substr(debut, i - debut));
    // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would
    // refuse a good value.
    errno = 0;
    long long v = std::strtoll(texte.c_str(), nullptr, 10);
    // 3000000000 fits a long long and is stopped by INT_MAX; a number of thirty digits is stopped
    // by ERANGE.
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    valeur = static_cast<int>(v);
    return true;
}

} // namespace

thread_local constinit Parametres* detail::parametres_installes = nullptr;

// Only the pointer is kept, for the calling thread: the caller still owns the object and must keep
// it alive while installed.
void installe_parametres(Parametres* p) { detail::parametres_installes = p; }

Parametres::Parametres(const std::string& chemin) { lit(chemin); }

int Parametres::lit_cle(std::string_view t, const std::string& cle, int& destination, bool obligatoire)
{
    std::size_t i = 0;
    bool trouve = false;
    int valeur = 0;
    while (true) {
        while (i < t.size() && blanc(t[i]))
            ++i;
        if (i >= t.size())
            break;
        std::size_t debut = i;
        while (i < t.size() && !blanc(t[i]))
            ++i;
        // The whole word must match, so locus1 is not found in a line that starts with locus10.
        if (t.substr(debut, i - debut) == cle) {
            // The search ends here even when the value is unreadable: a later line with the same
            // key is not tried, and the key counts as missing.
            trouve = lit_entier(t, i, valeur);
            break;
        }
        while (i < t.size() && t[i] != '\n')
            ++i;
        if (i < t.size())
            ++i;
    }
    if (trouve) {
        destination = valeur;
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
    std::unique_ptr<Parametres> p(new Parametres());
    p->lit_texte(contenu);
    return p;
}

// A key with a space fails: for "a b" the line's first word is "a", which does not match. So does
// an empty key.
void Parametres::verifie_cle(const std::string& cle, int valeur)
{
    // Until the reader has its table of keys: the key must at least read back.
    int lu = 0;
    if (!lit_cle(cle + " " + std::to_string(valeur) + "\n", cle, lu, false) || lu != valeur)
        erreur("Erreur fich config : " + cle);
}

void Parametres::lit_texte(const std::string& contenu)
{

    auto obligatoire = [&](const char* cle, int& champ) { lit_cle(contenu, cle, champ, true); };
    // Zeroed first, so an absent key never keeps an earlier value; the result tells a written 0
    // from an absent key.
    auto optionnel = [&](const std::string& cle, int& champ) {
        champ = 0;
        return lit_cle(contenu, cle, champ, false);
    };

    obligatoire("niveau_affichage", niveau_affichage);
    obligatoire("simulation", simulation);
    // Any value other than 1 or 2 leaves scenario as it was.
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
    // Goes on after a gap to zero the rest: with locus1, locus2 and locus4 given, locus[2] and
    // locus[3] both end at 0.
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
    // Keys count from 1, indices from 0: aff_corr_1_2 fills aff_corr[0][1].
    for (int l = 0; l < NB_LOCI; ++l)
        for (int c = 0; c < NB_LOCI; ++c)
            optionnel("aff_corr_" + std::to_string(l + 1) + "_" + std::to_string(c + 1), aff_corr[l][c]);

    graine_donnee = optionnel("graine", graine);
    if (graine_donnee && graine < 0)
        erreur("Erreur fich config : graine");
}

void Parametres::parametre_absent() { erreur("3957105884"); }

// indice counts from 1, like the keys parametre1 and up, and is not checked: 0 would read before
// the array.
int Parametres::parametre_stocke(int indice) const { return valeurs_parametres[indice - 1]; }

void Parametres::annee_suivante()
{
    ++annee;
    remise_annuelle();
    // Replaces the value read from the text, which therefore holds only until the first change of
    // year.
    aff_periode = trace().avance();
}
