// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/journal.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

#include "output/ecriture.h"
#include "base/dossier.h"
#include "base/erreur.h"
#include "base/parametres.h"

namespace tessara::noyau {

struct Journal::Partie {
    std::string noms;    // for "tessara.sgn"
    std::string valeurs; // for "tessara.mem"
};

namespace {

void colonne(Journal::Partie& partie, const std::string& nom, long long valeur, char fin)
{
    partie.noms += nom;
    partie.noms += fin;
    partie.valeurs += std::to_string(valeur);
    partie.valeurs += fin;
}

} // namespace

Journal::Journal(std::string dossier) : dossier_(std::move(dossier)) {}

Journal::~Journal() = default;

bool Journal::consigne_parametres(const Parametres& p, int annee)
{
    std::FILE* mem = std::fopen(chemin_dans(dossier_, "tessara.mem").c_str(), "r+");
    // The log is kept only where the user created it: a run without it has
    // still done all its work, so it is no failure.
    if (!mem && errno == ENOENT)
        return false;
    if (!mem)
        erreur("\nfichier 'tessara.mem' impossible \x85 ouvrir");
    std::fclose(mem);
    // Only checked here: the header is rewritten with the whole line.
    std::FILE* sgn = std::fopen(chemin_dans(dossier_, "tessara.sgn").c_str(), "a");
    if (!sgn)
        erreur("\nfichier 'tessara.sgn' impossible \x85 ouvrir");
    std::fclose(sgn);

    Partie partie;
    for (const auto& [nom, valeur] : champs_parametres(p, annee))
        colonne(partie, nom, valeur, '\t');
    en_attente_ = std::make_unique<Partie>(std::move(partie));
    return true;
}

namespace {

// "p3", "m12": a field named by a letter and a number. (Appended rather than
// "p" + ...: GCC 12 at -O3 warns falsely about that form, -Wrestrict.)
std::string nom_numerote(char lettre, int n)
{
    std::string nom(1, lettre);
    nom += std::to_string(n);
    return nom;
}

} // namespace

Champs champs_parametres(const Parametres& p, int annee)
{
    Champs resultat;
    resultat.emplace_back("time", static_cast<long long>(std::time(nullptr)));
    const std::pair<const char*, int> champs[] = {
        {"accident", p.accident},
        {"age_max", p.age_max},
        {"age_reproduction", p.age_reproduction},
        {"deperissement", p.deperissement},
        {"evaluation", p.evaluation},
        {"interpgen", p.interpgen},
        {"male_esp_enfant", p.male_esp_enfant},
        {"nb_interactions", p.nb_interactions},
        {"annee", annee},
        {"nb_pts_cross", p.nb_pts_cross},
        {"niveau_bruit", p.niveau_bruit},
        {"nombre_max_enfant", p.nombre_max_enfant},
        {"nombre_mutants_depart", p.nombre_mutants_depart},
        {"partage_genetique", p.partage_genetique},
        {"sauve_periode", p.sauve_periode},
        {"photo_periode", p.photo_periode},
        {"scenario", p.scenario},
        {"simulation", p.simulation},
        {"surface_gene", p.surface_gene},
        {"taille_max_de_groupe", p.taille_max_de_groupe},
        {"taille_max_population", p.taille_max_population},
        {"taux_accident", p.taux_accident},
        {"taux_migration", p.taux_migration},
        {"taux_mutation", p.taux_mutation},
        {"vitalite_max", p.vitalite_max},
        {"vitalite_min", p.vitalite_min},
    };
    for (const auto& [nom, valeur] : champs)
        resultat.emplace_back(nom, valeur);
    // Absent free parameters are logged as their stored value, 0.
    for (int i = 1; i <= Parametres::NB_PARAMETRES_LIBRES; ++i)
        resultat.emplace_back(nom_numerote('p', i), p.parametre_stocke(i));
    return resultat;
}

Champs champs_moyennes(const std::vector<int>& moyennes)
{
    Champs resultat;
    const int largeur = static_cast<int>(moyennes.size());
    // Columns 1 .. largeur - 1; lines of the year count alone give m0.
    for (int c = largeur == 1 ? 0 : 1; c < largeur; ++c)
        resultat.emplace_back(nom_numerote('m', c), moyennes[c]);
    return resultat;
}

void Journal::consigne_moyennes(const std::vector<int>& moyennes)
{
    if (!en_attente_)
        return;
    Partie ligne = std::move(*en_attente_);
    en_attente_.reset();
    const Champs m = champs_moyennes(moyennes);
    for (std::size_t c = 0; c < m.size(); ++c)
        colonne(ligne, m[c].first, m[c].second, c + 1 < m.size() ? '\t' : '\n');
    // No recorded line: no mean, only the line ends.
    if (m.empty()) {
        ligne.noms += '\n';
        ligne.valeurs += '\n';
    }

    // Both files must open before either is written. The line goes in one
    // write, whole or not at all, and the header is replaced only once its
    // new text is safely beside it.
    const std::string chemin_mem = chemin_dans(dossier_, "tessara.mem");
    const std::string chemin_sgn = chemin_dans(dossier_, "tessara.sgn");
    if (!ouvrable_en_ecriture(chemin_mem))
        erreur("fichier 'tessara.mem'", "impossible \x85 ouvrir");
    if (!ouvrable_en_ecriture(chemin_sgn))
        erreur("fichier 'tessara.sgn'", "impossible \x85 ouvrir");
    const int mem = ajoute_d_un_bloc(chemin_mem, ligne.valeurs);
    if (mem < 0)
        erreur("fichier 'tessara.mem'", "impossible \x85 ouvrir");
    if (mem > 0)
        echec_ecriture("tessara.mem", mem);
    const int sgn = remplace_d_un_bloc(chemin_sgn, ligne.noms);
    if (sgn < 0)
        erreur("fichier 'tessara.sgn'", "impossible \x85 ouvrir");
    if (sgn > 0)
        echec_ecriture("tessara.sgn", sgn);
}

} // namespace tessara::noyau
