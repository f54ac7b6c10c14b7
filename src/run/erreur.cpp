#include "run/erreur.h"

#include <atomic>
#include <cstdio>
#include <utility>

#include "run/dossier.h"
#include <cstdlib>
#include <map>

thread_local int drapeau_erreur = 0;

namespace {

PresentateurErreur presentateur_courant = nullptr;

thread_local std::map<int, std::function<void()>> hooks_du_fil;

std::map<int, std::function<void()>>& sauvetages() { return hooks_du_fil; }

// Keys are unique in the process: a run may move from thread to thread.
std::atomic<int> prochaine_cle{1};
thread_local bool en_cours = false;
thread_local int en_exceptions = 0;

void consigne(const std::string& message, const char* detail)
{
    if (std::FILE* f = std::fopen(chemin_sortie("tessara.err").c_str(), "a")) {
        std::fprintf(f, "%s\n%s\n", message.c_str(), detail ? detail : "");
        std::fclose(f);
    }
}

} // namespace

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
}

ErreursEnExceptions::ErreursEnExceptions() { ++en_exceptions; }

ErreursEnExceptions::~ErreursEnExceptions() { --en_exceptions; }

void erreur(const std::string& message, const char* detail, void* parent)
{
    // An error raised while a rescue hook runs is only logged: the hooks are
    // not run twice and the process still ends.
    if (en_cours) {
        consigne(message, detail);
        if (en_exceptions)
            throw ErreurFatale{message, detail ? detail : ""};
        std::_Exit(1);
    }
    en_cours = true;
    drapeau_erreur = 1;
    if (presentateur_courant)
        presentateur_courant(message, detail ? detail : "", parent);
    consigne(message, detail);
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
    if (en_exceptions) {
        en_cours = false;
        throw ErreurFatale{message, detail ? detail : ""};
    }
    std::_Exit(1);
}
