#include "viewer/fichier_courbes.h"

#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "display/cannon_field.h"
#include "display/fenetre.h"
#include "display/game_board.h"
#include "base/erreur.h"
#include "viewer/lecteur_lignes.h"

const char* const MESSAGE_FICHIER_INTROUVABLE = "Erreur initialisation; Fichier introuvable";

namespace {

std::FILE* fichier = nullptr;
LecteurLignes lecteur;

// Characters read per timer tick at most: a line longer than this is read
// over several ticks, and the window keeps answering meanwhile.
constexpr std::size_t CARACTERES_PAR_TICK = 64 * 1024;

// A directory or a device opens but is no curve file; a pipe is read.
std::FILE* ouvre_lecture(const std::string& nom)
{
    struct stat etat {};
    if (::stat(nom.c_str(), &etat) != 0 || !(S_ISREG(etat.st_mode) || S_ISFIFO(etat.st_mode)))
        return nullptr;
    return std::fopen(nom.c_str(), "r");
}

} // namespace

bool fichier_lisible(const std::string& chemin)
{
    std::FILE* f = ouvre_lecture(chemin);
    if (f)
        std::fclose(f);
    return f != nullptr;
}

int ouvre_fichier(const char* chemin)
{
    ferme_fichier();
    const std::string nom = chemin ? chemin : "";
    struct stat etat {};
    const bool existe = ::stat(nom.c_str(), &etat) == 0;
    // A directory or a device opens but is no curve file; a pipe is read.
    if (existe && (S_ISREG(etat.st_mode) || S_ISFIFO(etat.st_mode)))
        fichier = std::fopen(nom.c_str(), "r");
    if (!fichier) {
        if (existe && !S_ISREG(etat.st_mode) && !S_ISFIFO(etat.st_mode))
            precise_erreur("'" + nom + "' n'est pas un fichier ordinaire" +
                           (S_ISDIR(etat.st_mode) ? " (c'est un dossier)" : ""));
        else if (existe)
            precise_erreur("'" + nom + "' : " + std::strerror(errno));
        erreur(MESSAGE_FICHIER_INTROUVABLE, nom, static_cast<QWidget*>(fenetre_principale()));
    }
    lecteur.commence(fichier);
    return 1;
}

void ferme_fichier()
{
    if (fichier)
        std::fclose(fichier);
    fichier = nullptr;
    lecteur.commence(nullptr);
}

int lit_ligne(int mode)
{
    switch (lecteur.avance(CARACTERES_PAR_TICK)) {
    case LecteurLignes::Etat::fin:
        return -1;
    case LecteurLignes::Etat::en_cours:
        return mode;
    case LecteurLignes::Etat::ligne:
        break;
    }
    if (lecteur.arrete())
        qWarning("traceur: ligne %d: valeur non numerique, trace arrete", lecteur.ligne_courante());
    const auto& valeurs = lecteur.valeurs();
    if (GameBoard* fenetre = fenetre_principale())
        for (int i = 1; i < lecteur.nombre(); ++i)
            fenetre->ajoute_point(i - 1, valeurs[0], valeurs[i]);
    return mode;
}

void nomme_courbes(GameBoard& fenetre, const std::vector<std::string>& noms)
{
    for (std::size_t i = 0; i < noms.size() && i < 8; ++i)
        fenetre.panneau->nomme(static_cast<int>(i), QString::fromLocal8Bit(noms[i].c_str()));
}
