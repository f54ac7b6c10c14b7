// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/simulation.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "model/individu.h"
#include "model/reserve.h"
#include "model/population.h"
#include "model/resume_annee.h"
#include "output/journal.h"
#include "output/fichier_periodique.h"
#include "output/fichier_courbes.h"
#include "base/dossier.h"
#include "base/erreur.h"
#include "base/parametres.h"
#include "output/lien_fenetre.h"

namespace tessara::noyau {

namespace {

// Share of the population in the middle state of locus 1 that counts as
// converged, in percent.
constexpr int SEUIL_CONVERGENCE = 95;

// The run whose rescue record this thread holds, if any.
thread_local constinit Simulation* active = nullptr;

} // namespace

Simulation::GardeSecours::GardeSecours(Simulation& s) : simulation_(&s), precedente_(active)
{
    if (precedente_ == &s) {
        simulation_ = nullptr;
        return;
    }
    if (precedente_)
        echange_sauvetages(precedente_->sauvetages_);
    echange_sauvetages(s.sauvetages_);
    active = &s;
}

Simulation::GardeSecours::~GardeSecours()
{
    if (!simulation_)
        return;
    echange_sauvetages(simulation_->sauvetages_);
    active = precedente_;
    if (precedente_)
        echange_sauvetages(precedente_->sauvetages_);
}

Simulation::Simulation(std::unique_ptr<Parametres> parametres, const std::string& nom_base, const std::string& dossier,
                       std::optional<std::uint32_t> graine, bool annonce_graine,
                       std::shared_ptr<const ScenarioEnregistre> scenario)
    : dossier_(dossier), nom_base_(nom_base), parametres_(std::move(parametres)), lien_(std::make_unique<Trace>()),
      journal_(dossier),
      reserve_(std::make_unique<Reserve>(sizeof(Individu))), sorties_(dossier), scenario_propre_(std::move(scenario)),
      contexte_{{*parametres_, table_genes_, tirages_, optimiseur_, labyrinthe_, dossier_, sorties_},
                compteurs_,
                numeros_,
                *reserve_}
{
    sauvetages_.dossier = &dossier_;
    GardeSecours garde(*this);
    try {
        construit(nom_base, graine, annonce_graine);
    } catch (...) {
        // A fatal error thrown to an embedding program: the parts made so
        // far are freed while the run's rescue record is still installed.
        libere();
        throw;
    }
}

Simulation::Simulation(EnReprise, std::unique_ptr<Parametres> parametres, const std::string& nom_base,
                       const std::string& dossier)
    : dossier_(dossier), nom_base_(nom_base), parametres_(std::move(parametres)), lien_(std::make_unique<Trace>()),
      journal_(dossier), reserve_(std::make_unique<Reserve>(sizeof(Individu))), sorties_(dossier),
      contexte_{{*parametres_, table_genes_, tirages_, optimiseur_, labyrinthe_, dossier_, sorties_},
                compteurs_,
                numeros_,
                *reserve_}
{
    sauvetages_.dossier = &dossier_;
}

void Simulation::libere()
{
    population_.reset();
    courbes_.reset();
    sorties_.ferme_images();
}

void Simulation::construit(const std::string&, std::optional<std::uint32_t> graine, bool annonce_graine)
{
    prepare(false);
    Parametres& p = *parametres_;
    graine_ = graine ? *graine : p.graine_donnee ? static_cast<std::uint32_t>(p.graine)
                                                 : graine_horloge();
    tirages_.seme(graine_);
    if (annonce_graine) {
        std::printf("graine %u\n", graine_);
        std::fflush(stdout);
    }

    annee_suivante();
    population_ = std::make_unique<Population>(contexte_, p.taille_max_population);
    lien_->nomme_courbes(colonnes_.noms_courbes());
}

void Simulation::prepare(bool reprise)
{
    Parametres& p = *parametres_;
    // Refused before any run file is touched.
    if (p.taille_max_de_groupe <= 0)
        erreur(MESSAGE_TAILLE_GROUPE);
    if (p.scenario >= scenarios::PREMIER_UTILISATEUR) {
        utilisateur_ = utilisateur_du_run(p.scenario, scenario_propre_.get());
        contexte_.utilisateur = utilisateur_.get();
    } else if (scenario_propre_) {
        erreur("scenario " + std::to_string(p.scenario) + " : un scenario d'utilisateur prend un numero a partir de 100",
               "le scenario donne a l'execution sert le numero que dit la cle scenario, de 100 a 999");
    }
    // The genes are laid out first: a file whose genes do not fit stops
    // here, before any file is touched.
    table_genes_.declare(p);
    colonnes_ = colonnes_du_run();
    const std::int64_t depart =
        Population::fondateurs(p.taille_max_population, p.taille_max_de_groupe) + std::max(p.nombre_mutants_depart, 0);
    if (!reprise && !reserve_->a_place_pour(depart)) {
        const std::string besoin = std::to_string(depart) + " individus de " + std::to_string(reserve_->taille()) +
                                   " octets, plus que les " + std::to_string(reserve_->octets_max() >> 20) +
                                   " Mo que la population peut occuper (les trois quarts de la mémoire)";
        precise_erreur("la population de départ ne tient pas dans la mémoire de cette machine : " + besoin +
                       " ; réduisez taille_max_population ou nombre_mutants_depart");
        erreur(MESSAGE_MEMOIRE_DEPART, besoin);
    }

    lien_ = std::make_unique<Trace>(nom_base_, p.niveau_affichage);
    lien_->fixe_periode(p.aff_periode, 1);
    sorties_.relie(lien_.get());
    sorties_.regle_periode_images(p.photo_periode);

    // A new run's curve file is emptied only once the run computes: stopped
    // before, it leaves an earlier run's file whole.
    courbes_ = std::make_unique<Stockage>(nom_base_ + ".tsd", &journal_,
                                          reprise ? Stockage::Depart::reprise : Stockage::Depart::vide_au_debut);
    courbes_->regle_periode(p.sauve_periode);
}

Simulation::~Simulation()
{
    GardeSecours garde(*this);
    if (drapeau_erreur) {
        // The recorded lines were written when the error struck; each part
        // sees the flag and writes nothing more.
        libere();
        return;
    }
    if (population_)
        termine();
}

void Simulation::ajoute_individus(const std::string& texte, bool nouveau) const
{
    const std::string chemin = nom_base_ + ".tsi";
    std::FILE* f = std::fopen(chemin.c_str(), nouveau ? "wb" : "ab");
    bool ecrit = f && std::fwrite(texte.data(), 1, texte.size(), f) == texte.size();
    if (f && std::fclose(f) != 0)
        ecrit = false;
    if (!ecrit)
        erreur("ecriture impossible : " + chemin);
}

void Simulation::ecrit_individus_tous_les(int annees)
{
    GardeSecours garde(*this);
    periode_individus_ = annees > 0 ? annees : 0;
    if (!periode_individus_ || !population_)
        return;
    std::FILE* existe = std::fopen((nom_base_ + ".tsi").c_str(), "rb");
    if (existe)
        std::fclose(existe);
    if (taille_courbes_reprise_ < 0 || !existe)
        ajoute_individus(individus().entete(), true);
}

TableIndividus Simulation::individus()
{
    GardeSecours garde(*this);
    if (!population_)
        return {};
    // The years lived: the year count of the curve line this state records.
    return table_individus(*population_, contexte_, compteurs_.annee);
}

void Simulation::garde_resume()
{
    if (courbes_)
        courbes_->garde_lignes(&lignes_);
}

std::vector<std::string> Simulation::colonnes_resume()
{
    GardeSecours garde(*this);
    std::vector<std::string> noms = colonnes_.noms_colonnes();
    noms.insert(noms.begin(), ColonnesAnnee::NOM_ANNEE);
    return noms;
}

namespace {

// The columns of a run, a user scenario's own after the built-in ones; a
// curve data line holds fewer than Stockage::NB_COLONNES.
ColonnesAnnee colonnes_de(const Parametres& p, const TableGenes& genes, const scenarios::Utilisateur* u)
{
    ColonnesAnnee c(p, genes, u ? &u->colonnes : nullptr);
    const std::size_t largeur = c.noms_colonnes().size() + 1;
    if (u && largeur >= Stockage::NB_COLONNES)
        erreur("scenario " + std::to_string(u->numero) + " : " + std::to_string(largeur) +
                   " colonnes par ligne de courbes",
               "une ligne du fichier de courbes a au plus " + std::to_string(Stockage::NB_COLONNES - 1) +
                   " colonnes, l'annee comprise : declarez moins de colonnes ou desactivez des aff_locus_N");
    return c;
}

} // namespace

ColonnesAnnee Simulation::colonnes_du_run() const { return colonnes_de(*parametres_, table_genes_, utilisateur_.get()); }

std::vector<DescriptionColonne> Simulation::colonnes(const Parametres& p, const ScenarioEnregistre* scenario)
{
    // The layout writes the genome length into the parameters: a copy's.
    Parametres copie = p;
    TableGenes table;
    table.declare(copie);
    std::unique_ptr<scenarios::Utilisateur> u;
    if (p.scenario >= scenarios::PREMIER_UTILISATEUR) {
        std::shared_ptr<const ScenarioEnregistre> enregistre;
        if (!scenario) {
            enregistre = scenario_enregistre(p.scenario);
            scenario = enregistre.get();
        }
        // Without its module the built-in columns only.
        if (scenario)
            u = utilisateur_du_run(p.scenario, scenario);
    }
    return colonnes_de(copie, table, u.get()).description();
}

std::vector<int> Simulation::moyennes_resume() const
{
    std::vector<int> moyennes;
    if (lignes_.empty())
        return moyennes;
    moyennes.assign(lignes_.front().size(), 0);
    for (std::size_t c = 0; c < moyennes.size(); ++c) {
        long long somme = 0;
        for (const auto& l : lignes_)
            somme += c < l.size() ? l[c] : 0;
        moyennes[c] = static_cast<int>(somme / static_cast<long long>(lignes_.size()));
    }
    // The curve file's means never count the year count: its mean is 0.
    moyennes[0] = 0;
    return moyennes;
}

void Simulation::annee_suivante()
{
    ++compteurs_.annee;
    remise_annuelle(contexte_);
    lien_->avance();
}

void Simulation::montre(const ResumeAnnee& r)
{
    if (!lien_->fenetre_active())
        return;
    for (const auto& [courbe, valeur] : colonnes_.points(r))
        lien_->point_courbe(courbe, valeur);
}

void Simulation::releve(ResumeAnnee& r)
{
    if (!utilisateur_ || utilisateur_->colonnes.empty())
        return;
    // Asked only when a line is due or the window shows it.
    if (!courbes_->a_faire(0) && !lien_->fenetre_active())
        return;
    r.propres = scenarios::releve(*utilisateur_, *population_, contexte_);
}

void Simulation::clot_periode(ResumeAnnee& r)
{
    population_->clot_periode(r);
    if (!r.enregistre)
        return;
    for (int valeur : colonnes_.ligne(r))
        courbes_->stocke(valeur);
    courbes_->fin_annee();
}

bool Simulation::fin_atteinte() const { return compteurs_.annee >= parametres_->nb_periodes_de_vie; }

int Simulation::etape(int mode)
{
    GardeSecours garde(*this);
    if (drapeau_erreur || !population_)
        return -1;
    if (mode == 3) {
        population_->prend_photo(1);
        return 0;
    }
    Parametres& p = *parametres_;
    if (mode != 0 && fin_atteinte())
        return 2;
    courbes_->commence();
    annee_suivante();
    // The line of the year is recorded before the year is lived: a fatal
    // error during it still writes that line. The summary is taken before
    // the picture, whose census finds the same figures (nothing changes
    // between two censuses), and serves the window and the file alike.
    ResumeAnnee r = population_->ouvre_annee();
    releve(r);
    montre(r);
    if (periode_individus_ && (compteurs_.annee - 1) % periode_individus_ == 0)
        ajoute_individus(table_individus(*population_, contexte_, compteurs_.annee - 1).texte(), false);
    clot_periode(r);
    if (!population_->une_annee())
        return -1;

    const int milieu = population_->stat_genes.compte(1, 0);
    if (static_cast<long long>(milieu) * 100 / (population_->effectif + 1) >= SEUIL_CONVERGENCE)
        ++convergence_;
    else
        convergence_ = 0;
    if (p.convergence != 0 && convergence_ > p.convergence)
        return 2;
    return mode;
}

void Simulation::enregistre_la_fin()
{
    GardeSecours garde(*this);
    if (fin_enregistree_ || drapeau_erreur || !population_)
        return;
    reprise_avant_fin_ = etat_reprise();
    fin_enregistree_ = true;
    ResumeAnnee r = population_->resume();
    releve(r);
    clot_periode(r);
}

void Simulation::abandonne()
{
    GardeSecours garde(*this);
    if (courbes_)
        courbes_->abandonne();
    libere();
}

Bilan Simulation::termine()
{
    GardeSecours garde(*this);
    Bilan bilan;
    if (!population_)
        return bilan;
    // One last record of the period reached, and each part writes its end
    // before it goes: a fatal error thrown to an embedding program leaves
    // here, never from a destructor. After a fatal error nothing more is
    // recorded.
    if (!fin_enregistree_ && !drapeau_erreur) {
        fin_enregistree_ = true;
        ResumeAnnee r = population_->resume();
        releve(r);
        clot_periode(r);
    }
    population_.reset();
    bilan.journal_ecrit = journal_.consigne_parametres(*parametres_, compteurs_.annee);
    bilan.journal_absent = !bilan.journal_ecrit;
    courbes_->termine();
    courbes_.reset();
    bilan.images = sorties_.ferme_images();
    return bilan;
}

} // namespace tessara::noyau
