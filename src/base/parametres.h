// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run's configuration, read once from the parameter file "BASE.tso".
//
// A parameter file is made of lines "key value"; the first line that starts
// with a key decides its value. Every field keeps the name of its key.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessara::noyau {

class Parametres {
public:
    static constexpr int NB_PARAMETRES_LIBRES = 15;
    static constexpr int NB_LOCI = 7;

    // Reads `chemin`; an unreadable file, a missing mandatory key or a value
    // outside its accepted range is fatal.
    explicit Parametres(const std::string& chemin);
    // Nothing read yet: `lit_texte` fills it.
    Parametres() = default;

    // Reads the text of a parameter file, as the constructor reads the file.
    void lit_texte(std::string_view contenu);
    // Reads the text of a parameter file, with the same checks.
    static std::unique_ptr<Parametres> depuis_texte(const std::string& contenu);
    // Stops the run unless `cle` is a key of the parameter file that accepts
    // `valeur` (the reader's check and message).
    static void verifie_cle(const std::string& cle, int valeur);

    // Looks `cle` up in the text of a parameter file. 1 when found with an
    // integer after it (stored in `destination`); 0 when absent and optional
    // (`destination` untouched); fatal when absent and mandatory.
    static int lit_cle(std::string_view contenu, const std::string& cle, int& destination, bool obligatoire);

    // Every key the last reading looked up, in reading order.
    const std::vector<std::string>& cles_demandees() const { return cles_demandees_; }
    // The text these values were read from, as it was.
    const std::string& texte() const { return texte_; }

    // Free parameter 1 to 15; fatal ("3957105884") when the file did not give it.
    // Read in the exchanges' inner loops, hence inline.
    int parametre(int indice) const
    {
        if (!parametre_present(indice))
            parametre_absent(indice);
        return valeurs_parametres[indice - 1];
    }
    bool parametre_present(int indice) const
    {
        return indice >= 1 && indice <= NB_PARAMETRES_LIBRES && presence_parametres[indice - 1];
    }
    // The stored value whatever the presence flag (0 when absent).
    int parametre_stocke(int indice) const;

    // Fields, in the order of the record.
    int valeurs_parametres[NB_PARAMETRES_LIBRES] = {};
    int presence_parametres[NB_PARAMETRES_LIBRES] = {};
    int vitalite_max = 0, vitalite_min = 0, deperissement = 0, accident = 0, age_max = 0, age_reproduction = 0,
        taille_max_population = 0, taille_max_de_groupe = 0, nombre_max_enfant = 0, male_esp_enfant = 0,
        nombre_mutants_depart = 0, taux_migration = 0, taux_accident = 0, niveau_bruit = 0, taux_mutation = 0,
        evaluation = 0, simulation = 0, partage_genetique = 0;
    int longueur_genome = 210;
    int surface_gene = 0, nb_pts_cross = 0, sauve_periode = 0, nb_periodes_de_vie = 0, aff_periode = 0,
        photo_periode = 0, convergence = 0, niveau_affichage = 0, nb_interactions = 0, scenario = 0, interpgen = 0;
    int locus[NB_LOCI] = {}; // locus[0] is the key locus1
    int aff_score_max = 0, aff_score_moyen = 0, aff_distance = 0;
    int aff_locus[NB_LOCI] = {}; // aff_locus[0] is aff_locus_1
    int aff_ecart[NB_LOCI] = {};
    int aff_corr[NB_LOCI][NB_LOCI] = {}; // aff_corr[0][1] is aff_corr_1_2
    // Seed of the generator; absent means a seed from the clock.
    int graine = 0;
    int graine_donnee = 0;

private:
    void lit(const std::string& chemin);
    [[noreturn]] void parametre_absent(int indice) const;
    std::vector<std::string> cles_demandees_;
    std::string texte_;
};

} // namespace tessara::noyau
