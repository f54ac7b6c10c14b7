// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/fichier_courbes.h"

#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "display/cannon_field.h"
#include "display/fenetre.h"
#include "display/game_board.h"
#include "base/erreur.h"
#include "viewer/lecteur_lignes.h"

using namespace tessara::noyau;

const char* const MESSAGE_FICHIER_INTROUVABLE = "Erreur initialisation; Fichier introuvable";

namespace {

std::FILE* fichier = nullptr;
LecteurLignes lecteur;

// Characters read per timer tick at most: a line longer than this is read
// over several ticks, and the window keeps answering meanwhile.
constexpr std::size_t CARACTERES_PAR_TICK = 64 * 1024;

// Why a name that is there is no curve file; empty when it is one (a
// regular file or a pipe).
std::string pas_des_courbes(const struct stat& etat)
{
    if (S_ISREG(etat.st_mode) || S_ISFIFO(etat.st_mode))
        return "";
    if (S_ISDIR(etat.st_mode))
        return "n'est pas un fichier ordinaire (c'est un dossier)";
    if (S_ISCHR(etat.st_mode) || S_ISBLK(etat.st_mode))
        return "n'est pas un fichier ordinaire (c'est un périphérique)";
    return "n'est pas un fichier ordinaire";
}

} // namespace

std::FILE* ouvre_courbes(const std::string& nom, std::string& raison)
{
    if (nom.empty()) {
        raison = "aucun fichier n'est nommé";
        return nullptr;
    }
    // The name is looked at first so that a device is never opened (opening
    // one can block or act); what is read is then checked on the opened file
    // itself, which is the one read to the end.
    struct stat etat {};
    if (::stat(nom.c_str(), &etat) != 0) {
        raison = "'" + nom + "' : " + std::strerror(errno);
        return nullptr;
    }
    if (std::string pourquoi = pas_des_courbes(etat); !pourquoi.empty()) {
        raison = "'" + nom + "' " + pourquoi;
        return nullptr;
    }
    if (S_ISFIFO(etat.st_mode))
        std::fprintf(stderr, "traceur: '%s' est un tube : lecture dès qu'un programme y écrit\n", nom.c_str());
    const int fd = ::open(nom.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        raison = "'" + nom + "' : " + std::strerror(errno);
        return nullptr;
    }
    if (::fstat(fd, &etat) != 0 || !pas_des_courbes(etat).empty()) {
        raison = "'" + nom + "' " + (pas_des_courbes(etat).empty() ? "ne se lit pas" : pas_des_courbes(etat));
        ::close(fd);
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "r");
    if (!f) {
        raison = "'" + nom + "' : " + std::strerror(errno);
        ::close(fd);
    }
    return f;
}

int ouvre_fichier(const char* chemin)
{
    ferme_fichier();
    const std::string nom = chemin ? chemin : "";
    std::string raison;
    fichier = ouvre_courbes(nom, raison);
    if (!fichier) {
        precise_erreur(raison);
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
