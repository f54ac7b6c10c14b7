// SPDX-License-Identifier: GPL-3.0-or-later
// The embedding interface over the run object: each call enters the run
// (its rescue record installed on the calling thread), turns a fatal error into
// tessara::Erreur at this boundary, and leaves a failed run unusable.

#include "tessara/tessara.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "model/individu.h"
#include "model/groupe.h"
#include "model/population.h"
#include "output/ecriture.h"
#include "output/journal.h"
#include "output/fichier_courbes.h"
#include "base/cles_parametres.h"
#include "base/erreur.h"
#include "base/parametres.h"
#include "base/version.h"
#include "run/reprise.h"
#include "run/simulation.h"

namespace fs = std::filesystem;

namespace tessara {

// The core's own names, besides the ones this interface gives again
// (Parametres, Simulation): those are always written noyau::.
using noyau::champs_moyennes;
using noyau::CleParametre;
using noyau::cles_parametres;
using noyau::DescriptionColonne;
using noyau::ErreurFatale;
using noyau::ErreursEnExceptions;
using noyau::Groupe;
using noyau::Individu;
using noyau::Maillon;
using noyau::Population;
using noyau::Reprise;
using noyau::TESSARA_COMMIT;
using noyau::TESSARA_VERSION;

namespace {

// Runs `f` with fatal errors thrown as ErreurFatale, turned into Erreur.
template <class F>
auto protege(F&& f)
{
    ErreursEnExceptions mode;
    try {
        return f();
    } catch (const ErreurFatale& e) {
        throw Erreur(e.message, e.detail, e.rapport);
    }
}

// The file name up to its first '.', as the program names its runs.
std::string nom_du_fichier(const std::string& chemin)
{
    std::string nom = fs::path(chemin).filename().string();
    std::string::size_type debut = nom.find_first_not_of('.');
    if (debut == std::string::npos)
        return "tessara";
    std::string::size_type fin = nom.find('.', debut);
    return nom.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
}

// A checkpoint's base: its path without ".chk", as the run continued from
// it names its files.
std::string base_de_reprise(const std::string& chemin)
{
    const std::string suffixe = ".chk";
    if (chemin.size() > suffixe.size() && chemin.compare(chemin.size() - suffixe.size(), suffixe.size(), suffixe) == 0)
        return chemin.substr(0, chemin.size() - suffixe.size());
    return chemin;
}

// Creates `dossier` when missing; throws Erreur when it cannot be.
void cree_dossier(const std::string& dossier)
{
    std::error_code ec;
    fs::create_directories(dossier, ec);
    if (!fs::is_directory(dossier))
        throw Erreur("dossier de sortie impossible a creer", dossier, "");
}

// The directories missing on the way to `dossier`, innermost first: those
// `cree_dossier` makes.
std::vector<fs::path> manquants(const std::string& dossier)
{
    std::vector<fs::path> l;
    fs::path p = fs::path(dossier).lexically_normal();
    if (!p.has_filename())
        p = p.parent_path();
    std::error_code ec;
    for (; !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
        l.push_back(p);
        if (p == p.parent_path())
            break;
    }
    return l;
}

// Removes the directories made for a run that could not start: the error
// log its refusal left in the innermost, then each one left empty.
void retire_faits(const std::vector<fs::path>& faits)
{
    std::error_code ec;
    if (!faits.empty())
        fs::remove(faits.front() / "tessara.err", ec);
    for (const fs::path& d : faits)
        if (fs::is_directory(fs::symlink_status(d, ec)) && fs::is_empty(d, ec))
            fs::remove(d, ec);
}

} // namespace

Erreur::Erreur(const std::string& message, const std::string& detail, const std::string& rapport)
    : std::runtime_error(rapport.empty() ? (detail.empty() ? message : message + ": " + detail) : rapport),
      message_(message), detail_(detail)
{
}

std::optional<Erreur> erreur_du_run(std::exception_ptr e)
{
    try {
        if (e)
            std::rethrow_exception(e);
    } catch (const ErreurFatale& f) {
        return Erreur(f.message, f.detail, f.rapport);
    } catch (...) {
    }
    return std::nullopt;
}

Parametres Parametres::depuis_fichier(const std::string& chemin)
{
    std::ifstream f(chemin, std::ios::binary);
    if (!f)
        throw Erreur("erreur ouverture", chemin, "");
    std::stringstream tampon;
    tampon << f.rdbuf();
    Parametres p;
    p.texte_fichier_ = tampon.str();
    p.nom_ = nom_du_fichier(chemin);
    protege([&] { return noyau::Parametres::depuis_texte(p.texte()); });
    return p;
}

Parametres Parametres::depuis_reprise(const std::string& chemin)
{
    Parametres p;
    p.texte_fichier_ = protege([&] {
        std::string octets;
        std::size_t debut_etat = 0;
        return Reprise::lit_entete(chemin, octets, debut_etat).parametres;
    });
    p.nom_ = fs::path(base_de_reprise(chemin)).filename().string();
    return p;
}

void Parametres::fixe(const std::string& cle, int valeur)
{
    protege([&] { return noyau::Parametres::verifie_cle(cle, valeur); });
    for (auto& [c, v] : cles_)
        if (c == cle) {
            v = valeur;
            return;
        }
    cles_.emplace_back(cle, valeur);
}

std::optional<int> Parametres::valeur(const std::string& cle) const
{
    for (const auto& [c, v] : cles_)
        if (c == cle)
            return v;
    int v = 0;
    if (!texte_fichier_.empty() && noyau::Parametres::lit_cle(texte_fichier_, cle, v, false))
        return v;
    return std::nullopt;
}

std::string Parametres::texte() const
{
    // The first line that starts with a key decides: keys set in code first,
    // the values in code of the keys they leave out last.
    std::string t;
    for (const auto& [c, v] : cles_)
        t += c + " " + std::to_string(v) + "\n";
    if (!texte_fichier_.empty())
        return t + texte_fichier_;
    for (const CleParametre& c : cles_parametres())
        if (c.defaut_en_code)
            t += c.cle + " " + std::to_string(*c.defaut_en_code) + "\n";
    return t;
}

std::vector<std::pair<std::string, int>> Parametres::valeurs() const
{
    const std::string t = texte();
    return protege([&] {
        const auto lus = noyau::Parametres::depuis_texte(t);
        std::vector<std::pair<std::string, int>> v;
        for (const std::string& cle : lus->cles_demandees()) {
            int valeur = 0;
            if (noyau::Parametres::lit_cle(t, cle, valeur, false))
                v.emplace_back(cle, valeur);
        }
        return v;
    });
}

const char* version() { return TESSARA_VERSION; }

std::vector<Cle> cles()
{
    std::vector<Cle> t;
    for (const CleParametre& c : cles_parametres())
        t.push_back({c.cle, c.sens, c.unite, c.defaut, c.min, c.max, c.defaut_en_code, c.scenarios});
    return t;
}

std::vector<Colonne> colonnes(const Parametres& parametres)
{
    return protege([&] {
        std::vector<Colonne> t;
        for (const DescriptionColonne& d : noyau::Simulation::colonnes(*noyau::Parametres::depuis_texte(parametres.texte())))
            t.push_back({d.nom, d.ancien, d.sens});
        return t;
    });
}

const char* nom_etat(Etat e)
{
    switch (e) {
    case Etat::en_cours: return "en cours";
    case Etat::limite_annees: return "limite des annees";
    case Etat::convergence: return "convergence";
    case Etat::eteinte: return "population eteinte";
    case Etat::terminee: return "terminee";
    case Etat::erreur: return "erreur";
    }
    return "";
}

struct Simulation::Interne {
    std::unique_ptr<noyau::Simulation> run;
    Etat etat = Etat::en_cours;

    // Runs `f` inside the run; a fatal error leaves the run failed.
    template <class F>
    auto dans_le_run(F&& f)
    {
        if (etat == Etat::erreur)
            throw Erreur("simulation inutilisable apres une erreur fatale", "", "");
        try {
            return protege(std::forward<F>(f));
        } catch (const Erreur&) {
            etat = Etat::erreur;
            throw;
        }
    }
};

namespace {

std::shared_ptr<const noyau::ScenarioEnregistre> enregistrement(const std::optional<ScenarioUtilisateur>& s)
{
    if (!s)
        return nullptr;
    if (!s->objet)
        throw Erreur("scenario d'utilisateur sans objet", "", "scenario d'utilisateur sans objet");
    return std::make_shared<const noyau::ScenarioEnregistre>(
        noyau::ScenarioEnregistre{0, s->nom, s->objet, s->module, s->version});
}

} // namespace

std::vector<Colonne> colonnes(const Parametres& parametres, const std::optional<ScenarioUtilisateur>& scenario)
{
    return protege([&] {
        const auto propre = enregistrement(scenario);
        std::vector<Colonne> t;
        for (const DescriptionColonne& d :
             noyau::Simulation::colonnes(*noyau::Parametres::depuis_texte(parametres.texte()), propre.get()))
            t.push_back({d.nom, d.ancien, d.sens});
        return t;
    });
}

Simulation::Simulation(const Parametres& parametres, const std::string& dossier, std::optional<std::uint32_t> graine,
                       const std::optional<ScenarioUtilisateur>& scenario)
    : interne_(std::make_unique<Interne>())
{
    cree_dossier(dossier);
    protege([&] {
        auto p = noyau::Parametres::depuis_texte(parametres.texte());
        // A window needs the program's event loop: an embedded run is headless.
        if (p->niveau_affichage > 4)
            p->niveau_affichage = 4;
        const std::string base = (fs::path(dossier) / parametres.nom()).string();
        interne_->run =
            std::make_unique<noyau::Simulation>(std::move(p), base, dossier, graine, false, enregistrement(scenario));
        interne_->run->garde_resume();
        return 0;
    });
}

Simulation::~Simulation()
{
    if (!interne_ || !interne_->run)
        return;
    if (interne_->etat != Etat::erreur) {
        try {
            termine();
        } catch (const Erreur&) {
        }
    }
    // A failed run is freed without writing more: its recorded lines were
    // written when the error struck.
    try {
        protege([&] {
            interne_->run.reset();
            return 0;
        });
    } catch (const Erreur&) {
    }
}

Simulation::Simulation(std::unique_ptr<Interne> interne) : interne_(std::move(interne)) {}

Simulation::Simulation(Simulation&&) noexcept = default;
Simulation& Simulation::operator=(Simulation&&) noexcept = default;

Etat Simulation::avance(int annees)
{
    Interne& i = *interne_;
    if (i.etat != Etat::en_cours && i.etat != Etat::erreur)
        return i.etat;
    return i.dans_le_run([&] {
        for (int k = 0; k < annees && i.etat == Etat::en_cours; ++k) {
            const int r = i.run->etape(1);
            if (r == -1)
                i.etat = Etat::eteinte;
            else if (r == 2)
                i.etat = i.run->fin_atteinte() ? Etat::limite_annees : Etat::convergence;
        }
        // The run has reached its end: its last line is recorded now, so
        // that a reader has the whole run before the files are completed
        // (the run keeps its checkpoint as it stood before, for a later
        // year limit).
        if (i.etat != Etat::en_cours)
            i.run->enregistre_la_fin();
        return i.etat;
    });
}

Etat Simulation::jusqua_la_fin()
{
    while (avance(1000) == Etat::en_cours) {
    }
    return etat();
}

void Simulation::termine()
{
    Interne& i = *interne_;
    if (i.etat == Etat::terminee)
        return;
    i.dans_le_run([&] {
        i.run->termine();
        return 0;
    });
    i.etat = Etat::terminee;
}

void Simulation::sauve(const std::string& chemin)
{
    Interne& i = *interne_;
    if (i.etat == Etat::terminee)
        throw Erreur(noyau::MESSAGE_REPRISE_ECRITURE, "'" + chemin + "': le run est termine", "");
    if (i.etat == Etat::eteinte)
        throw Erreur(noyau::MESSAGE_REPRISE_ECRITURE, "'" + chemin + "': la population est eteinte", "");
    // A fault of the state is the run's; the files written after it are
    // the caller's, and their failure leaves the run as it was.
    const std::string octets = i.dans_le_run([&] {
        noyau::Simulation::GardeSecours garde(*i.run);
        return Reprise::etat(*i.run);
    });
    const std::string courbes = i.run->nom_base() + ".tsd";
    const std::string histoire = base_de_reprise(chemin) + ".tsd";
    std::error_code ec;
    if (!fs::equivalent(courbes, histoire, ec)) {
        std::ifstream f(courbes, std::ios::binary);
        std::stringstream tampon;
        tampon << f.rdbuf();
        if (!f)
            throw Erreur(noyau::MESSAGE_REPRISE_ECRITURE, "'" + courbes + "': lecture impossible", "");
        if (const int cause = noyau::remplace_d_un_bloc(histoire, tampon.str()))
            throw Erreur(noyau::MESSAGE_REPRISE_ECRITURE, "'" + histoire + "': " + std::strerror(cause), "");
    }
    protege([&] {
        Reprise::ecrit_octets(octets, chemin);
        return 0;
    });
}

Simulation Simulation::reprend(const std::string& chemin, const std::string& dossier, const Parametres* changes,
                               const std::optional<ScenarioUtilisateur>& scenario)
{
    // In place, the files that the run names itself (run log, pictures, error
    // log) go beside the checkpoint too, where the curve file goes on.
    std::string ici = dossier;
    // A branch's directory made here goes again when the checkpoint is
    // refused: a refused load leaves nothing behind (the caller has the
    // error).
    std::vector<fs::path> faits;
    if (ici.empty()) {
        const std::string::size_type barre = chemin.rfind('/');
        if (barre != std::string::npos)
            ici = chemin.substr(0, barre == 0 ? 1 : barre);
    } else {
        faits = manquants(ici);
        cree_dossier(ici);
    }
    auto interne = std::make_unique<Interne>();
    try {
        protege([&] {
            std::unique_ptr<noyau::Parametres> p;
            if (changes) {
                p = noyau::Parametres::depuis_texte(changes->texte());
                if (p->niveau_affichage > 4)
                    p->niveau_affichage = 4;
            }
            interne->run = noyau::Simulation::reprend(chemin, std::move(p), ici, enregistrement(scenario));
            interne->run->garde_resume();
            return 0;
        });
    } catch (const Erreur&) {
        retire_faits(faits);
        throw;
    }
    return Simulation(std::move(interne));
}

Etat Simulation::etat() const { return interne_->etat; }

int Simulation::annee() const { return interne_->run->annee(); }

std::uint32_t Simulation::graine() const { return interne_->run->graine(); }

Resume Simulation::resume() const
{
    Resume r;
    r.colonnes = interne_->run->colonnes_resume();
    r.lignes = interne_->run->lignes_resume();
    return r;
}

Journal Simulation::journal() const
{
    noyau::Simulation& run = *interne_->run;
    Journal j = champs_parametres(run.parametres(), run.annee());
    const Journal m = champs_moyennes(run.moyennes_resume());
    j.insert(j.end(), m.begin(), m.end());
    return j;
}

Individus Simulation::individus() const
{
    noyau::TableIndividus t = interne_->run->individus();
    Individus i;
    i.lignes = t.lignes();
    i.colonnes = std::move(t.colonnes);
    i.valeurs = std::move(t.valeurs);
    return i;
}

Genomes Simulation::genomes() const
{
    noyau::Simulation& run = *interne_->run;
    Genomes g;
    g.bits = run.parametres().longueur_genome;
    Population* p = run.population();
    if (!p)
        return g;
    // The walk puts every cursor back where it was: the next year starts
    // from the same state as without it.
    Maillon* courant = p->courant();
    if (p->premier())
        do {
            Groupe* groupe = p->groupe();
            Maillon* membre = groupe->courant();
            if (groupe->premier())
                do {
                    const Individu* m = groupe->membre();
                    const std::size_t fin = g.valeurs.size();
                    g.valeurs.resize(fin + static_cast<std::size_t>(g.bits));
                    m->genome.en_octets(g.valeurs.data() + fin, g.bits);
                    ++g.individus;
                } while (groupe->suivant());
            groupe->pointe(membre);
        } while (p->suivant());
    p->pointe(courant);
    return g;
}

} // namespace tessara
