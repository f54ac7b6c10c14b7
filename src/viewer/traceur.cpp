#include "viewer/traceur.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QStringList>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "display/fenetre.h"
#include "display/game_board.h"
#include "run/erreur.h"
#include "viewer/genomes_traceur.h"
#include "viewer/lecteur_lignes.h"

const char* const MESSAGE_FICHIER_INTROUVABLE = "Erreur initialisation; Fichier introuvable";
const char* const MESSAGE_TRACEUR_SANS_AFFICHAGE = "pas d'affichage disponible: traceur a besoin d'une fenetre";

namespace {

std::FILE* fichier = nullptr;
LecteurLignes lecteur;

// Characters read per timer tick at most: a line longer than this is read
// over several ticks, and the window keeps answering meanwhile.
constexpr std::size_t CARACTERES_PAR_TICK = 64 * 1024;

} // namespace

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

std::string demande_fichier(QWidget* parent)
{
    QFileDialog dialogue(parent, "Fichier a tracer ?", ".", "Fichiers de coubes (*.tsd *.crb *.dat)");
    dialogue.setObjectName("open file dialog");
    dialogue.setAcceptMode(QFileDialog::AcceptOpen);
    dialogue.setFileMode(QFileDialog::ExistingFile);
    if (dialogue.exec() != QDialog::Accepted)
        return {};
    const QStringList choisis = dialogue.selectedFiles();
    if (choisis.isEmpty())
        return {};
    // The name as the file system spells it, whatever its length.
    return QFile::encodeName(choisis.first()).toStdString();
}

int traceur_main(int argc, char** argv)
{
    if (argc > 2)
        return 0;
    // Qt aborts the process when it finds no display: say so in the log first.
    if (!QCoreApplication::instance() && !affichage_disponible())
        erreur(MESSAGE_TRACEUR_SANS_AFFICHAGE);

    creer_fenetre(argc, argv);
    GameBoard* fenetre = fenetre_principale();
    fenetre->branche_etape(lit_ligne);
    fenetre->branche_genomes(&Genomes::ouvre);

    const std::string nom = argc == 2 ? std::string(argv[1]) : demande_fichier(fenetre);
    ouvre_fichier(nom.c_str());
    lance_boucle(1);
    ferme_fichier();
    return 1;
}
