#include "run/erreur.h"

#include <cstdio>
#include <cstdlib>
#include <map>

int drapeau_erreur = 0;

namespace {

PresentateurErreur presentateur_courant = nullptr;

std::map<int, std::function<void()>>& sauvetages()
{
    static std::map<int, std::function<void()>> hooks;
    return hooks;
}

int prochaine_cle = 1;
bool en_cours = false;

void consigne(const std::string& message, const char* detail)
{
    if (std::FILE* f = std::fopen("tessara.err", "a")) {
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

void erreur(const std::string& message, const char* detail, void* parent)
{
    // An error raised while a rescue hook runs is only logged: the hooks are
    // not run twice and the process still ends.
    if (en_cours) {
        consigne(message, detail);
        std::_Exit(1);
    }
    en_cours = true;
    drapeau_erreur = 1;
    if (presentateur_courant)
        presentateur_courant(message, detail ? detail : "", parent);
    consigne(message, detail);
    auto hooks = std::move(sauvetages());
    sauvetages().clear();
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
        it->second();
    std::fflush(nullptr);
    std::_Exit(1);
}
