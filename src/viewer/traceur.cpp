#include "viewer/traceur.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <cctype>
#include <climits>
#include <cstdio>

#include <sys/stat.h>

#include "display/fenetre.h"
#include "display/game_board.h"
#include "run/erreur.h"
#include "viewer/genomes_traceur.h"

const char* const MESSAGE_FICHIER_INTROUVABLE = "Erreur initialisation; Fichier introuvable";
const char* const MESSAGE_TRACEUR_SANS_AFFICHAGE = "pas d'affichage disponible: traceur a besoin d'une fenetre";

namespace {

std::FILE* fichier = nullptr;
// Line of the next character to read, from 1.
int ligne_courante = 1;
// A token that is not a number was met: the plot ends there.
bool arrete = false;

int lit_caractere()
{
    const int c = std::getc(fichier);
    if (c == '\n')
        ++ligne_courante;
    return c;
}

void rend_caractere(int c)
{
    if (c == EOF)
        return;
    if (c == '\n')
        --ligne_courante;
    std::ungetc(c, fichier);
}

enum class Lecture { nombre, fin, pas_un_nombre };

// One decimal integer after any white space, as "%ld" reads it. Values
// beyond the int range are held at its ends.
Lecture lit_entier(int& valeur)
{
    int c;
    do
        c = lit_caractere();
    while (c != EOF && std::isspace(c));
    if (c == EOF)
        return Lecture::fin;
    bool negatif = false;
    if (c == '+' || c == '-') {
        negatif = c == '-';
        c = lit_caractere();
    }
    if (c == EOF || !std::isdigit(c)) {
        rend_caractere(c);
        return Lecture::pas_un_nombre;
    }
    long long v = 0;
    while (c != EOF && std::isdigit(c)) {
        if (v <= INT_MAX)
            v = v * 10 + (c - '0');
        c = lit_caractere();
    }
    rend_caractere(c);
    if (negatif)
        v = -v;
    valeur = static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
    return Lecture::nombre;
}

} // namespace

int ouvre_fichier(const char* chemin)
{
    ferme_fichier();
    const std::string nom = chemin ? chemin : "";
    struct stat etat {};
    // A directory opens but cannot be read.
    if (::stat(nom.c_str(), &etat) == 0 && !S_ISDIR(etat.st_mode))
        fichier = std::fopen(nom.c_str(), "r");
    if (!fichier)
        erreur(MESSAGE_FICHIER_INTROUVABLE, nom, static_cast<QWidget*>(fenetre_principale()));
    ligne_courante = 1;
    arrete = false;
    return 1;
}

void ferme_fichier()
{
    if (fichier)
        std::fclose(fichier);
    fichier = nullptr;
}

int lit_ligne(int mode)
{
    // A read error ends the file as its end does, instead of retrying it at
    // every tick.
    if (!fichier || std::feof(fichier) || std::ferror(fichier) || arrete)
        return -1;

    std::array<int, 8> valeurs{};
    int n = 0;
    for (;;) {
        int v = 0;
        const Lecture lecture = lit_entier(v);
        if (lecture == Lecture::fin)
            break;
        if (lecture == Lecture::pas_un_nombre) {
            arrete = true;
            qWarning("traceur: ligne %d: valeur non numerique, trace arrete", ligne_courante);
            break;
        }
        // The ninth and later values of a line are read and dropped.
        if (n < 8)
            valeurs[n++] = v;
        if (std::feof(fichier))
            break;
        const int separateur = lit_caractere();
        if (separateur == '\n')
            break;
        if (separateur == '\r') {
            // CR LF ends the line as LF does.
            const int suivant = lit_caractere();
            if (suivant == '\n')
                break;
            rend_caractere(suivant);
        }
    }

    if (GameBoard* fenetre = fenetre_principale())
        for (int i = 1; i < n; ++i)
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
