// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/fenetre.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "display/game_board.h"
#include "base/erreur.h"

using namespace tessara::noyau;

namespace {

// Keeps the process-wide Qt application and main window, and decides beforehand whether a display
// can be reached. The probe comes first: affichage_disponible lists the candidate platforms
// through plateformes and tests each one with plateforme_disponible until one answers.
// creer_fenetre then builds the application, the window and the error box link, in that order, and
// lance_boucle runs the events. The functions share the pointer `principale`, so lance_boucle and
// presente_erreur return at once while it is null.
GameBoard* principale = nullptr;

// Qt keeps argc and argv for the application's whole life.
struct Arguments {
    std::vector<std::string> textes;
    // Points into the buffers of `textes`, so no string may be added or changered once these are
    // filled.
    std::vector<char*> pointeurs;
    // QApplication holds this by reference and may lower it when it removes its own options, so it
    // must outlive the application.
    int argc = 0;
};
Arguments* arguments = nullptr;
QApplication* application = nullptr;

bool serveur_x_disponible(const char* display)
{
    if (!display || !*display)
        return false;
    int ecran = 0;
    xcb_connection_t* connexion = xcb_connect(display, &ecran);
    // xcb reports a failed connection through an error state in the object, not a null pointer,
    // and even a failed connection has to be released with xcb_disconnect.
    const bool ok = connexion && !xcb_connection_has_error(connexion);
    xcb_disconnect(connexion);
    return ok;
}

bool wayland_disponible(const LectureEnvironnement& variable)
{
    // This variable names a descriptor already opened for the process, so it is accepted without
    // trying a connection.
    const char* socket_donne = variable("WAYLAND_SOCKET");
    if (socket_donne && *socket_donne)
        return true;
    const char* nom = variable("WAYLAND_DISPLAY");
    std::string chemin = nom && *nom ? nom : "wayland-0";
    // An absolute name is used as it is; a relative one such as "wayland-0" is looked up under
    // XDG_RUNTIME_DIR, and without that directory there is no path to try.
    if (chemin[0] != '/') {
        const char* dossier = variable("XDG_RUNTIME_DIR");
        if (!dossier || !*dossier)
            return false;
        chemin = std::string(dossier) + "/" + chemin;
    }
    sockaddr_un adresse{};
    adresse.sun_family = AF_UNIX;
    // `>=` keeps room for the terminating zero that the memcpy below copies too.
    if (chemin.size() >= sizeof adresse.sun_path)
        return false;
    std::memcpy(adresse.sun_path, chemin.c_str(), chemin.size() + 1);
    // Non-blocking: a compositor too busy to take us at once is still there.
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0)
        return false;
    // errno is read here, before close can change it.
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) == 0 || errno == EAGAIN;
    ::close(s);
    return ok;
}

bool plateforme_disponible(const std::string& nom, const LectureEnvironnement& variable)
{
    // An empty element, as "xcb;" gives after its separator, counts as unreachable rather than
    // falling through to the final `true`.
    if (nom.empty())
        return false;
    if (nom == "xcb")
        return serveur_x_disponible(variable("DISPLAY"));
    // Tests the prefix only, so variants such as "wayland-egl" are probed like plain "wayland".
    if (nom.rfind("wayland", 0) == 0)
        return wayland_disponible(variable);
    // offscreen, minimal, vnc, linuxfb, eglfs...: nothing to reach first.
    return true;
}

// The platforms Qt will try, in order, as it chooses them itself.
std::vector<std::string> plateformes(const LectureEnvironnement& variable)
{
    std::string liste;
    const char* demandee = variable("QT_QPA_PLATFORM");
    if (demandee && *demandee) {
        // A platform asked for replaces the default list entirely; xcb is not added as a fallback.
        liste = demandee;
    } else {
        liste = "xcb";
        const char* session = variable("XDG_SESSION_TYPE");
        if (session && std::string(session) == "wayland") {
            auto gnome = [&](const char* cle) {
                const char* v = variable(cle);
                std::string s = v ? v : "";
                for (char& c : s)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                return s.find("gnome") != std::string::npos;
            };
            // Either variable naming GNOME, in any case ("ubuntu:GNOME"), keeps the list at xcb
            // alone.
            if (!gnome("XDG_CURRENT_DESKTOP") && !gnome("XDG_SESSION_DESKTOP"))
                liste = "wayland;xcb";
        }
    }
    std::vector<std::string> noms;
    std::string::size_type debut = 0;
    // With "wayland;xcb" (11 characters) `debut` goes 0, 8, 12 and the loop ends after two names.
    // `<=` also lets an empty string or a trailing ';' yield an empty element.
    while (debut <= liste.size()) {
        std::string::size_type fin = liste.find(';', debut);
        if (fin == std::string::npos)
            fin = liste.size();
        std::string element = liste.substr(debut, fin - debut);
        // Plugin options follow a ':' ("offscreen:fontengine=freetype").
        noms.push_back(element.substr(0, element.find(':')));
        debut = fin + 1;
    }
    return noms;
}

// Length of the valid UTF-8 sequence at `i`, 0 when there is none.
std::size_t sequence_utf8(const std::string& s, std::size_t i)
{
    const auto octet = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = octet(i);
    std::size_t n;
    // Limits of the second byte, narrowed below for four lead bytes: E0 and F0 would otherwise
    // allow overlong forms, ED surrogates, and F4 values above U+10FFFF.
    unsigned char bas = 0x80, haut = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            bas = 0xA0;
        if (c == 0xED)
            haut = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            bas = 0x90;
        if (c == 0xF4)
            haut = 0x8F;
    } else
        return 0;
    // A sequence cut short by the end of the string is not valid; this also keeps the loop below
    // inside the string.
    if (i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char suite = octet(i + k);
        if (suite < (k == 1 ? bas : 0x80) || suite > (k == 1 ? haut : 0xBF))
            return 0;
    }
    return n;
}

QString texte_de(const std::string& octets)
{
    QString texte;
    std::size_t i = 0;
    while (i < octets.size()) {
        const unsigned char c = static_cast<unsigned char>(octets[i]);
        if (c < 0x80) {
            texte += QChar(c);
            ++i;
        } else if (std::size_t n = sequence_utf8(octets, i)) {
            texte += QString::fromUtf8(octets.data() + i, static_cast<qsizetype>(n));
            i += n;
        } else {
            // Reached only by a byte outside a valid sequence. In C3 85 the 0x85 was already
            // consumed as part of "Å"; alone it becomes "à".
            texte += c == 0x85 ? QChar(0xE0) : QChar(c);
            ++i;
        }
    }
    return texte;
}

} // namespace

void cree_application(int argc, char** argv)
{
    // An application created elsewhere is kept, and the arguments given here are then ignored.
    if (QCoreApplication::instance())
        return;
    arguments = new Arguments;
    for (int i = 0; i < argc && argv && argv[i]; ++i)
        arguments->textes.emplace_back(argv[i]);
    // A second pass, once all strings are stored: growth of the vector moves the strings, and
    // short ones carry their characters with them, which would leave earlier pointers dangling.
    for (std::string& t : arguments->textes)
        arguments->pointeurs.push_back(t.data());
    // argv ends with a null pointer by convention; it is not counted in argc.
    arguments->pointeurs.push_back(nullptr);
    arguments->argc = static_cast<int>(arguments->textes.size());
    application = new QApplication(arguments->argc, arguments->pointeurs.data());
}

int creer_fenetre(int argc, char** argv)
{
    cree_application(argc, argv);
    // Qt requires the application object before any widget is constructed.
    auto* fenetre = new GameBoard;
    installe_fenetre_principale(fenetre);
    enregistre_presentateur(presente_erreur);
    fenetre->show();
    return 1;
}

int lance_boucle(int mode)
{
    GameBoard* fenetre = fenetre_principale();
    if (!fenetre)
        return 1;
    // Either call only sets the state and perhaps starts the timer; the first step waits for
    // exec() below.
    if (mode == 1)
        fenetre->continuous();
    else
        fenetre->stepwise();
    QApplication::exec();
    // The program now ends its run: no step may come after, not even from
    // the nested loop of an error box during that end.
    if (GameBoard* restante = fenetre_principale()) {
        restante->boucle->stop();
        restante->en_marche = 0;
    }
    return 1;
}

GameBoard* fenetre_principale() { return principale; }

// Only the pointer changes: a window installed earlier is not deleted.
void installe_fenetre_principale(GameBoard* fenetre) { principale = fenetre; }

bool affichage_disponible()
{
    return affichage_disponible([](const char* cle) -> const char* { return std::getenv(cle); });
}

bool affichage_disponible(const LectureEnvironnement& variable)
{
    // One reachable platform is enough, so the order of the list does not affect the answer.
    for (const std::string& nom : plateformes(variable))
        if (plateforme_disponible(nom, variable))
            return true;
    return false;
}

QString texte_erreur(const std::string& message, const std::string& detail)
{
    return texte_de(message) + QLatin1Char('\n') + texte_de(detail);
}

void presente_erreur(const std::string& message, const std::string& detail, void* parent)
{
    if (!fenetre_principale())
        return;
    // What QMessageBox::critical does, with a loop of our own: once the
    // application's loop has ended (an error while the run's files are
    // completed), Qt refuses to start any nested loop and the box would
    // vanish unseen.
    QMessageBox boite(QMessageBox::Critical, QStringLiteral("Erreur Tessara"), texte_erreur(message, detail),
                      QMessageBox::Ok, static_cast<QWidget*>(parent));
    boite.setWindowModality(Qt::ApplicationModal);
    boite.show();
    // Sleeps until an event arrives, then checks whether the user has closed the box. Timers still
    // fire in here, hence the stop of `boucle` in lance_boucle.
    while (boite.isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
