// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/fenetre.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <map>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "display/game_board.h"
#include "display/outils_fenetre.h"
#include "base/erreur.h"
#include "support/dossier_temporaire.h"
#include "support/fatal.h"
#include "support/fichiers.h"

using namespace tessara::noyau;

namespace {

using Environnement = std::map<std::string, std::string>;

// Runs the display check on a made-up environment instead of the process's own, so that a row's
// result does not depend on the variables of the machine running it.
bool disponible(const Environnement& env)
{
    return affichage_disponible([&env](const char* cle) -> const char* {
        auto it = env.find(cle);
        // An absent variable gives null, as getenv does, which keeps it distinct from one set to
        // an empty string. The returned pointer stays valid because the map outlives the call.
        return it == env.end() ? nullptr : it->second.c_str();
    });
}

// A Unix socket that listens, as a Wayland compositor's does.
struct SocketEcoute {
    int fd = -1;
    explicit SocketEcoute(const std::string& chemin)
    {
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un adresse{};
        adresse.sun_family = AF_UNIX;
        // chemin must fit in sun_path with its terminator: snprintf cuts a longer one, and the
        // socket would then listen at another path.
        std::snprintf(adresse.sun_path, sizeof adresse.sun_path, "%s", chemin.c_str());
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse), 0);
        // bind alone creates the socket file, but connections to it are refused until listen is
        // called.
        EXPECT_EQ(::listen(fd, 1), 0);
    }
    ~SocketEcoute() { ::close(fd); }
};

} // namespace

using AffichageDisponible = TestDansDossier;

TEST_F(AffichageDisponible, FollowsThePlatformQtWillUse)
{
    const std::string racine = dossier.chemin().string();
    // Must live through the whole loop: the rows naming wayland-test expect a listening socket,
    // while wayland-absent has none in the same folder.
    SocketEcoute compositeur(racine + "/wayland-test");
    // Each row is a complete environment. A relative WAYLAND_DISPLAY needs XDG_RUNTIME_DIR,
    // whereas an absolute path works without it. Options after a colon do not change the verdict
    // on offscreen, and in a list such as xcb;offscreen one usable platform is enough.
    struct Cas {
        Environnement env;
        bool attendu;
    } cas[] = {
        {{{"QT_QPA_PLATFORM", "offscreen"}}, true},
        {{{"QT_QPA_PLATFORM", "minimal"}}, true},
        {{{"QT_QPA_PLATFORM", "vnc"}}, true},
        {{{"QT_QPA_PLATFORM", "offscreen:fontengine=freetype"}}, true},
        {{}, false}, // xcb by default, and no DISPLAY
        {{{"QT_QPA_PLATFORM", "xcb"}}, false},
        {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":7391"}}, false}, // no such server
        {{{"DISPLAY", ":7391"}, {"QT_QPA_PLATFORM", "offscreen"}}, true},
        {{{"QT_QPA_PLATFORM", "wayland"}, {"XDG_RUNTIME_DIR", racine}, {"WAYLAND_DISPLAY", "wayland-absent"}}, false},
        {{{"QT_QPA_PLATFORM", "wayland"}, {"XDG_RUNTIME_DIR", racine}, {"WAYLAND_DISPLAY", "wayland-test"}}, true},
        {{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", racine + "/wayland-test"}}, true},
        {{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-test"}}, false}, // no runtime dir
        {{{"QT_QPA_PLATFORM", "xcb;offscreen"}}, true},
        // Without QT_QPA_PLATFORM, a Wayland session is tried first, except
        // on GNOME where Qt sticks to xcb.
        {{{"XDG_SESSION_TYPE", "wayland"}, {"XDG_RUNTIME_DIR", racine}, {"WAYLAND_DISPLAY", "wayland-test"}}, true},
        {{{"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}, {"XDG_RUNTIME_DIR", racine}, {"WAYLAND_DISPLAY", "wayland-test"}},
         false},
        {{{"XDG_SESSION_TYPE", "x11"}, {"XDG_RUNTIME_DIR", racine}, {"WAYLAND_DISPLAY", "wayland-test"}}, false},
    };
    int numero = 0;
    for (const Cas& c : cas)
        EXPECT_EQ(disponible(c.env), c.attendu) << "cas " << numero++;
}

TEST_F(AffichageDisponible, AnXServerThatAcceptsConnectionsIsADisplay)
{
    const char* xvfb = "/usr/bin/Xvfb";
    if (::access(xvfb, X_OK) != 0)
        GTEST_SKIP() << "Xvfb is not installed";
    // The server inherits the write end and reports through it which display number it picked, so
    // the test need not guess a free one.
    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);
    const pid_t serveur = ::fork();
    ASSERT_GE(serveur, 0);
    // The child either becomes Xvfb or leaves through _exit, so it never runs the remaining tests
    // or the parent's exit handlers.
    if (serveur == 0) {
        ::close(tube[0]);
        const std::string fd = std::to_string(tube[1]);
        // -noreset: the server must not restart when our first connection closes.
        ::execl(xvfb, "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp", "-screen", "0", "320x240x24",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(tube[1]);
    // Xvfb writes its display number once it accepts connections.
    std::string numero;
    char c;
    // The parent has closed its own write end, so if Xvfb dies early the read returns 0 and the
    // loop ends with numero empty, instead of waiting forever.
    while (::read(tube[0], &c, 1) == 1 && c != '\n')
        numero += c;
    ::close(tube[0]);
    const bool pret = !numero.empty();
    // Both answers are taken while the server runs but checked after it has been stopped and
    // reaped, so a failed assertion cannot leave it behind. If no number arrived, pret is false
    // and the check is not even tried.
    const bool avec_serveur = pret && disponible({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":" + numero}});
    // Without QT_QPA_PLATFORM or a session type, DISPLAY alone must lead to the same X server.
    const bool par_defaut = pret && disponible({{"DISPLAY", ":" + numero}});
    ::kill(serveur, SIGTERM);
    ::waitpid(serveur, nullptr, 0);
    ASSERT_TRUE(pret) << "Xvfb did not start";
    EXPECT_TRUE(avec_serveur);
    EXPECT_TRUE(par_defaut);
}

TEST(TexteErreur, ShowsTheCodePage850AGraveAndKeepsUtf8Names)
{
    // The message and detail are joined by a newline, which remains even when the detail is empty.
    // Byte 0x85 is à in code page 850, whereas Latin-1 has a control character there. The literal
    // holding données is split after \xa9 because the next letter, e, is a hexadecimal digit and
    // would be taken into the escape.
    struct Cas {
        std::string message;
        std::string detail;
        QString texte;
    } cas[] = {
        {"fichier 'tessara.mem'", "impossible \x85 ouvrir", QString::fromUtf8("fichier 'tessara.mem'\nimpossible à ouvrir")},
        {"\nfichier 'tessara.sgn' impossible \x85 ouvrir", "", QString::fromUtf8("\nfichier 'tessara.sgn' impossible à ouvrir\n")},
        {"Erreur initialisation; Fichier introuvable", "donn\xc3\xa9"
                                                       "es/r\xc3\xa9sultat.tsd",
         QString::fromUtf8("Erreur initialisation; Fichier introuvable\ndonnées/résultat.tsd")},
        {" 517965405\n", "", QString::fromUtf8(" 517965405\n\n")},
        {"caf\xe9", "\xc3", QString::fromUtf8("café\nÃ")}, // not UTF-8: read as Latin-1
    };
    for (const Cas& c : cas)
        EXPECT_EQ(texte_erreur(c.message, c.detail), c.texte) << c.message;
}

TEST(PresenteErreur, ShowsTheBoxOnlyOnceTheMainWindowExists)
{
    GameBoard* principale = fenetre_principale();
    // With no main window the error must stay without a box; the count is checked after the event
    // loop has had time to show one.
    installe_fenetre_principale(nullptr);
    FermeBoites boites;
    presente_erreur("erreur ouverture", "x.tso", nullptr);
    laisse_tourner();
    EXPECT_EQ(boites.vues, 0);

    // Also once the application's loop has ended, as when the run's files
    // are completed.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QApplication::exec();
    GameBoard fenetre;
    installe_fenetre_principale(&fenetre);
    presente_erreur("Erreur initialisation; Fichier introuvable", "absent.tsd", static_cast<QWidget*>(&fenetre));
    // Restored before the checks, so the global pointer no longer refers to the local window when
    // that is destroyed.
    installe_fenetre_principale(principale);
    // The count covers both calls: none for the first and one for the second.
    EXPECT_EQ(boites.vues, 1);
    EXPECT_EQ(boites.titre, "Erreur Tessara");
    EXPECT_EQ(boites.texte, "Erreur initialisation; Fichier introuvable\nabsent.tsd");
    EXPECT_EQ(boites.icone, QMessageBox::Critical);
    EXPECT_EQ(boites.parent, &fenetre);
}

using CreerFenetre = TestDansDossier;

TEST_F(CreerFenetre, ShowsTheMainWindowAndMakesFatalErrorsShowTheirBox)
{
    GameBoard* principale = fenetre_principale();
    char nom[] = "essai";
    // argv ends with a null pointer that argc does not count, as in main.
    char* argv[] = {nom, nullptr};
    EXPECT_EQ(creer_fenetre(1, argv), 1);
    GameBoard* fenetre = fenetre_principale();
    ASSERT_NE(fenetre, nullptr);
    EXPECT_TRUE(fenetre->isVisible());
    EXPECT_EQ(fenetre->windowTitle(), "Tessara");
    EXPECT_EQ(fenetre->parent(), nullptr);
    EXPECT_TRUE(fenetre->objectName().isEmpty());
    EXPECT_EQ(fenetre->mode, 0);

    // A fatal error now shows "Erreur Tessara" before it is logged; the log
    // keeps the message's own bytes.
    auto erreur_fenetree = [] {
        FermeBoites boites;
        // boites is local to the lambda, so what it saw is handed over in a file. The existe test
        // keeps the first record from being overwritten on later ticks.
        QObject::connect(&boites.minuteur, &QTimer::timeout, [&boites] {
            if (boites.vues == 1 && !existe("boite"))
                ecrit_fichier("boite", (boites.titre + "|" + boites.texte).toStdString());
        });
        erreur("fichier 'tessara.mem'", "impossible \x85 ouvrir");
    };
    EXPECT_FATAL_DETAIL(erreur_fenetree(), "fichier 'tessara.mem'", "impossible \x85 ouvrir");
    // The box shows the converted text: the single byte 0x85 has become c3 a0, à in UTF-8, while
    // the detail checked just above still holds 0x85.
    EXPECT_EQ(lit_fichier("boite"), "Erreur Tessara|fichier 'tessara.mem'\nimpossible \xc3\xa0 ouvrir");

    // The window has no parent to delete it, so the test does.
    delete fenetre;
    installe_fenetre_principale(principale);
}
