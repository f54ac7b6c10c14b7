// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/erreur.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <unistd.h>
#include <utility>

#include "base/dossier.h"
#include "base/explications.h"

namespace tessara::noyau {

thread_local int drapeau_erreur = 0;

namespace {

PresentateurErreur presentateur_courant = nullptr;

thread_local std::map<int, std::function<void()>> hooks_du_fil;

std::map<int, std::function<void()>>& sauvetages() { return hooks_du_fil; }

// Keys are unique in the process: a run may move from thread to thread.
std::atomic<int> prochaine_cle{1};
thread_local bool en_cours = false;
thread_local int en_exceptions = 0;
thread_local std::string precision_suivante;
// The directory of "tessara.err" of the run computed on this thread.
thread_local const std::string* dossier_erreurs = nullptr;
FinErreur fin_remplacee = nullptr;

// 0 when "tessara.err" received the message, else the system's error number.
int consigne(const std::string& message, const char* detail)
{
    std::FILE* f = std::fopen((dossier_erreurs ? chemin_dans(*dossier_erreurs, "tessara.err") : "tessara.err").c_str(), "a");
    if (!f)
        return errno ? errno : EIO;
    const int ecrit = std::fprintf(f, "%s\n%s\n", message.c_str(), detail ? detail : "");
    int cause = ecrit < 0 || std::fflush(f) != 0 ? (errno ? errno : EIO) : 0;
    if (std::fclose(f) != 0 && !cause)
        cause = errno ? errno : EIO;
    return cause;
}

void ecrit_stderr(const std::string& texte)
{
    std::size_t fait = 0;
    while (fait < texte.size()) {
        ssize_t n = ::write(2, texte.data() + fait, texte.size() - fait);
        if (n <= 0 && errno != EINTR)
            return;
        if (n > 0)
            fait += static_cast<std::size_t>(n);
    }
}

// The readable report: the message and detail, what they mean, and whether
// the error log has them.
std::string rapport(const std::string& message, const char* detail, int cause_journal)
{
    // An embedding program (a Python interpreter) is not the one at fault.
    std::string texte = std::string(en_exceptions ? "tessara" : program_invocation_short_name) + ": erreur fatale : ";
    std::string lisible = en_utf8(message);
    while (!lisible.empty() && (lisible.front() == '\n' || lisible.front() == ' '))
        lisible.erase(0, 1);
    while (!lisible.empty() && (lisible.back() == '\n' || lisible.back() == ' '))
        lisible.pop_back();
    texte += lisible;
    if (detail && *detail)
        texte += " (" + en_utf8(detail) + ")";
    texte += "\n";
    const std::string sens = explication(message);
    if (!sens.empty())
        texte += "  " + sens + "\n";
    if (!precision_suivante.empty())
        texte += "  " + en_utf8(precision_suivante) + "\n";
    if (cause_journal)
        texte += "  (tessara.err n'a pas pu etre ecrit : " + std::string(std::strerror(cause_journal)) + ")\n";
    return texte;
}

// Logs the error and reports it on stderr; thrown to the embedding caller
// instead, with its report, under ErreursEnExceptions. There an error met
// outside any run (a parameter set in code) has no run directory to log to.
void consigne_et_rapporte(const std::string& message, const char* detail)
{
    const bool journal = !en_exceptions || dossier_erreurs;
    const std::string texte = rapport(message, detail, journal ? consigne(message, detail) : 0);
    if (en_exceptions)
        throw ErreurFatale{message, detail ? detail : "", texte};
    ecrit_stderr(texte);
}

} // namespace

void precise_erreur(const std::string& precision) { precision_suivante = precision; }

void remplace_fin_erreur(FinErreur fin) { fin_remplacee = fin; }

void sauvetage_et_sortie(int statut)
{
    if (!en_cours) {
        en_cours = true;
        drapeau_erreur = 1;
        auto& hooks = sauvetages();
        for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
            it->second();
    }
    std::_Exit(statut);
}

void enregistre_presentateur(PresentateurErreur presentateur) { presentateur_courant = presentateur; }

int enregistre_sauvetage(std::function<void()> sauvetage)
{
    int cle = prochaine_cle++;
    sauvetages()[cle] = std::move(sauvetage);
    return cle;
}

void retire_sauvetage(int cle) { sauvetages().erase(cle); }

void echange_sauvetages(Sauvetages& s)
{
    std::swap(s.hooks, hooks_du_fil);
    std::swap(s.drapeau, drapeau_erreur);
    std::swap(s.dossier, dossier_erreurs);
}

ErreursEnExceptions::ErreursEnExceptions() { ++en_exceptions; }

ErreursEnExceptions::~ErreursEnExceptions() { --en_exceptions; }

bool erreurs_en_exceptions() { return en_exceptions > 0; }

void erreur(const std::string& message, const char* detail, void* parent)
{
    if (fin_remplacee) {
        precision_suivante.clear();
        drapeau_erreur = 1;
        fin_remplacee(message);
    }
    // An error raised while a rescue hook runs is only logged: the hooks are
    // not run twice and the process still ends.
    if (en_cours) {
        consigne_et_rapporte(message, detail);
        std::_Exit(1);
    }
    en_cours = true;
    drapeau_erreur = 1;
    if (presentateur_courant)
        presentateur_courant(message, detail ? detail : "", parent);
    std::optional<ErreurFatale> a_lancer;
    try {
        consigne_et_rapporte(message, detail);
    } catch (ErreurFatale& e) {
        // Thrown once the run is rescued.
        a_lancer = std::move(e);
    }
    precision_suivante.clear();
    auto hooks = std::move(sauvetages());
    sauvetages().clear();
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        try {
            it->second();
        } catch (const ErreurFatale&) {
            // Logged already; the other hooks still run.
        }
    }
    std::fflush(nullptr);
    if (a_lancer) {
        en_cours = false;
        throw std::move(*a_lancer);
    }
    std::_Exit(1);
}

} // namespace tessara::noyau
