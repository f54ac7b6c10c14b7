// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/traceur.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QTimer>

#include <string>
#include <utility>
#include <vector>

#include "display/cannon_field.h"
#include "display/fenetre.h"
#include "display/game_board.h"
#include "display/outils_fenetre.h"
#include "base/erreur.h"
#include "support/dossier_temporaire.h"
#include "support/fatal.h"
#include "support/fichiers.h"

using namespace tessara::noyau;

namespace {

using Points = std::vector<std::pair<int, int>>;

// A Qt message handler is a plain function with no user data, so it reaches the running test's
// list through this pointer; null outside a Traceur test.
std::vector<std::string>* avertissements = nullptr;

// Keeps warnings alone; other messages are dropped, not passed on to the handler that was there
// before.
void capture(QtMsgType type, const QMessageLogContext&, const QString& texte)
{
    if (type == QtWarningMsg && avertissements)
        avertissements->push_back(texte.toStdString());
}

// A main window to plot on, the viewer's step function plugged in.
class Traceur : public TestDansDossier {
protected:
    void SetUp() override
    {
        TestDansDossier::SetUp();
        fenetre.branche_etape(lit_ligne);
        installe_fenetre_principale(&fenetre);
        // Set before the handler goes in, so that a warning finds its list from the first message
        // on.
        avertissements = &textes;
        precedent = qInstallMessageHandler(capture);
    }
    // The handler goes back before its list is let go. The reader's file and the main window
    // pointer outlive the fixture, so both are reset here: the next test must find neither an open
    // file nor a pointer to this fixture's destroyed board.
    void TearDown() override
    {
        qInstallMessageHandler(precedent);
        avertissements = nullptr;
        ferme_fichier();
        installe_fenetre_principale(nullptr);
    }

    // Points added to curve c, the start point left out.
    Points points(int c) const
    {
        Points p;
        const Courbe& courbe = *fenetre.courbes[c];
        for (int k = 1; k < courbe.nombre_points(); ++k)
            p.emplace_back(courbe.point(k).x, courbe.point(k).y);
        return p;
    }

    GameBoard fenetre;
    std::vector<std::string> textes;
    QtMessageHandler precedent = nullptr;
};

} // namespace

// Calls the reader directly, without the window's loop. The first value of a line is x and the
// following ones are the y of curves 0, 1, ...: "10\t5\t7" gives (10,5) to curve 0 and (10,7) to
// curve 1. A file ending in a newline costs one more tick, for the empty rest after it, before -1:
// one line gives 1, 1, -1. Without that newline, two lines give the same three returns.
TEST_F(Traceur, ReadsOneLinePerTickAndFinishesAfterTheEndOfTheFile)
{
    struct Cas {
        const char* nom;
        std::string contenu;
        std::vector<int> retours;    // of successive ticks with mode 1, up to -1
        std::vector<Points> courbes; // curves 0, 1, ...; the others get nothing
    } cas[] = {
        {"tabs", "10\t5\t7\n", {1, 1, -1}, {{{10, 5}}, {{10, 7}}}},
        {"one value adds no point", "10\n20\t4\n", {1, 1, 1, -1}, {{{20, 4}}}},
        {"more than eight values", "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\n2\t20\n", {1, 1, 1, -1}, {{{1, 2}, {2, 20}}, {{1, 3}}, {{1, 4}}, {{1, 5}}, {{1, 6}}, {{1, 7}}, {{1, 8}}, {}}},
        {"last line without newline", "1\t2\n3\t4", {1, 1, -1}, {{{1, 2}, {3, 4}}}},
        {"empty file", "", {1, -1}, {}},
        {"CR LF", "1\t2\r\n3\t4\r\n", {1, 1, 1, -1}, {{{1, 2}, {3, 4}}}},
        {"tab before newline joins lines", "1\t2\t\n3\t4\n", {1, 1, -1}, {{{1, 2}}, {{1, 3}}, {{1, 4}}}},
        {"signs and blanks", "5 -3 +4\n", {1, 1, -1}, {{{5, -3}}, {{5, 4}}}},
        {"beyond the int range", "99999999999\t-99999999999\n", {1, 1, -1}, {{{2147483647, -2147483647 - 1}}}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // A fresh board per row: points left by the row before would otherwise count in the
        // comparison.
        GameBoard vierge;
        installe_fenetre_principale(&vierge);
        ecrit_fichier("c.tsd", c.contenu);
        EXPECT_EQ(ouvre_fichier("c.tsd"), 1);
        std::vector<int> retours;
        // The cap of 10 ticks stops a reader that fails to return -1 from looping for ever; the
        // longest rows need 4.
        for (int tick = 0; tick < 10 && (retours.empty() || retours.back() != -1); ++tick)
            retours.push_back(lit_ligne(1));
        EXPECT_EQ(retours, c.retours);
        EXPECT_EQ(lit_ligne(1), -1); // and it stays finished
        for (int k = 0; k < 8; ++k) {
            Points p;
            const Courbe& courbe = *vierge.courbes[k];
            for (int j = 1; j < courbe.nombre_points(); ++j)
                p.emplace_back(courbe.point(j).x, courbe.point(j).y);
            // Curves past the end of the row's list must have stayed empty: "tabs" lists two, so
            // curves 2 to 7 are compared with no points.
            EXPECT_EQ(p, k < static_cast<int>(c.courbes.size()) ? c.courbes[k] : Points{}) << "courbe " << k;
        }
    }
    // Lines of one value, surplus values and numbers cut to the int limits are all accepted
    // without a warning.
    EXPECT_TRUE(textes.empty());
}

TEST_F(Traceur, ATokenThatIsNotANumberEndsThePlotWithOneWarning)
{
    ecrit_fichier("c.tsd", "1\t2\n3\t4\n5\tx\t6\n7\t8\n");
    ouvre_fichier("c.tsd");
    EXPECT_EQ(lit_ligne(1), 1);
    EXPECT_EQ(lit_ligne(1), 1);
    EXPECT_EQ(lit_ligne(1), 1); // stops at x: 5 alone adds nothing
    EXPECT_EQ(lit_ligne(1), -1);
    // One tick past the end, so the count of one below also shows that the warning is not
    // repeated.
    EXPECT_EQ(lit_ligne(1), -1);
    EXPECT_EQ(points(0), (Points{{1, 2}, {3, 4}}));
    ASSERT_EQ(textes.size(), 1u);
    EXPECT_EQ(textes[0], "traceur: ligne 3: valeur non numerique, trace arrete");
}

// Here the board itself calls lit_ligne, through branche_etape. The -1 returned at the end of the
// file becomes its mode and stops the loop.
TEST_F(Traceur, TheWindowRunsTheFileToItsEndAndIsThenFinished)
{
    ecrit_fichier("c.tsd", "1\t10\n2\t20\n3\t30\n");
    ouvre_fichier("c.tsd");
    ASSERT_TRUE(active(fenetre));
    fenetre.continuous();
    laisse_tourner(50);
    EXPECT_EQ(points(0), (Points{{1, 10}, {2, 20}, {3, 30}}));
    EXPECT_EQ(fenetre.mode, -1);
    EXPECT_FALSE(fenetre.boucle->isActive());

    // Finished: Continu and the step button start nothing more.
    QTest::keyClick(&fenetre, Qt::Key_C);
    QTest::keyClick(&fenetre, Qt::Key_Space);
    laisse_tourner();
    EXPECT_EQ(fenetre.mode, -1);
    EXPECT_FALSE(fenetre.boucle->isActive());
}

TEST_F(Traceur, PhotoStopsAfterOneLineThenTheStepButtonFirstOnlyPauses)
{
    ecrit_fichier("c.tsd", "1\t10\n2\t20\n3\t30\n4\t40\n");
    ouvre_fichier("c.tsd");
    ASSERT_TRUE(active(fenetre));
    fenetre.continuous();
    // Pressed before the loop is left to run: a single line is plotted although continuous() was
    // asked for.
    QTest::keyClick(&fenetre, Qt::Key_P);
    laisse_tourner();
    EXPECT_EQ(points(0), (Points{{1, 10}}));
    EXPECT_EQ(fenetre.mode, 3); // handed back by the reader
    EXPECT_FALSE(fenetre.boucle->isActive());

    // This press moves mode 3 to 2 without reading; the following one, already in mode 2, plots
    // the second line.
    QTest::keyClick(&fenetre, Qt::Key_Space);
    laisse_tourner();
    EXPECT_EQ(fenetre.mode, 2);
    EXPECT_EQ(points(0).size(), 1u);

    QTest::keyClick(&fenetre, Qt::Key_Space);
    laisse_tourner();
    EXPECT_EQ(fenetre.mode, 2);
    EXPECT_EQ(points(0), (Points{{1, 10}, {2, 20}}));
}

TEST_F(Traceur, AFileThatCannotBeReadIsAFatalErrorShownOverTheMainWindow)
{
    std::filesystem::create_directory("dossier.tsd");
    for (const char* chemin : {"absent.tsd", "dossier.tsd", ""}) {
        // The opening is expected to end in a fatal error, so what the box showed is passed on
        // through the file "boite" rather than a local variable.
        auto ouverture = [this, chemin] {
            enregistre_presentateur(presente_erreur);
            FermeBoites boites;
            QObject::connect(&boites.minuteur, &QTimer::timeout, [this, &boites] {
                if (boites.vues == 1 && !existe("boite"))
                    ecrit_fichier("boite", (boites.titre + "|" + boites.texte).toStdString() +
                                               (boites.parent == &fenetre ? "|fenetre" : "|autre"));
            });
            ouvre_fichier(chemin);
        };
        // The timer writes "boite" when it does not exist yet, so a file left by the path before
        // would be compared in place of this one's.
        std::remove("boite");
        EXPECT_FATAL_DETAIL(ouverture(), "Erreur initialisation; Fichier introuvable", chemin);
        EXPECT_EQ(lit_fichier("boite"),
                  std::string("Erreur Tessara|Erreur initialisation; Fichier introuvable\n") + chemin + "|fenetre");
    }
}

TEST_F(Traceur, TheDialogAsksForACurveFileOfAnyNameLength)
{
    // 244 characters with the extension, close to the 255 bytes that common Linux file systems
    // allow for a name.
    const std::string nom = std::string(240, 'n') + ".tsd";
    ecrit_fichier(nom, "1\t2\n");
    QString titre, nom_objet;
    QStringList filtres;
    // Armed before demande_fichier, which blocks in the dialog's own event loop; the timer fires
    // in there.
    QTimer::singleShot(0, [&] {
        auto* dialogue = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialogue)
            return;
        titre = dialogue->windowTitle();
        nom_objet = dialogue->objectName();
        filtres = dialogue->nameFilters();
        dialogue->selectFile(QString::fromStdString(nom));
        // accept() is public in QDialog and protected in QFileDialog. It is virtual, so the cast
        // still runs the file dialog's version.
        static_cast<QDialog*>(dialogue)->accept(); // QFileDialog hides it
    });
    const std::string choisi = demande_fichier(&fenetre);
    EXPECT_EQ(titre, "Fichier a tracer ?");
    EXPECT_EQ(nom_objet, "open file dialog");
    EXPECT_EQ(filtres, QStringList{"Fichiers de coubes (*.tsd *.crb *.dat)"});
    EXPECT_EQ(choisi, (dossier.chemin() / nom).string());

    QTimer::singleShot(0, [] {
        if (auto* dialogue = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            dialogue->reject();
    });
    // Cancelling gives an empty name, which ouvre_fichier refuses like a missing file.
    EXPECT_EQ(demande_fichier(&fenetre), "");
}

using TraceurMain = TestDansDossier;

// argc counts the program's name, so 3 means two files. The same main window and the same number
// of top-level widgets show that the refusal leaves no window behind.
TEST_F(TraceurMain, TwoOrMoreArgumentsAreAUsageErrorWithoutAWindow)
{
    char a[] = "traceur", b[] = "c.tsd", c[] = "d.tsd";
    char* argv[] = {a, b, c, nullptr};
    // An earlier test may have left its main window: none is created or replaced.
    const auto fenetres = QApplication::topLevelWidgets().size();
    GameBoard* const avant = fenetre_principale();
    EXPECT_EQ(traceur_main(3, argv), 2);
    EXPECT_EQ(traceur_main(4, argv), 2);
    EXPECT_EQ(fenetre_principale(), avant);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), fenetres);
}

TEST_F(TraceurMain, PlotsTheFileContinuouslyUntilTheUserQuitsWithSuccess)
{
    ecrit_fichier("c.tsd", "1\t10\t5\n2\t20\t6\n");
    // An empty field between commas keeps its place: curve 1 gets an empty name and "moyen" goes
    // to curve 2.
    char a[] = "traceur", o[] = "--noms", n[] = "meilleur,,moyen", b[] = "c.tsd";
    char* argv[] = {a, o, n, b, nullptr};
    // The user quits once the file is finished.
    QTimer guetteur;
    // The timer starts before traceur_main has made its window, hence the test for null.
    QObject::connect(&guetteur, &QTimer::timeout, [] {
        if (fenetre_principale() && fenetre_principale()->mode == -1)
            QCoreApplication::quit();
    });
    guetteur.start(0);
    EXPECT_EQ(traceur_main(4, argv), 0);
    GameBoard* fenetre = fenetre_principale();
    ASSERT_NE(fenetre, nullptr);
    EXPECT_EQ(fenetre->panneau->noms[0], "meilleur");
    EXPECT_EQ(fenetre->panneau->noms[1], "");
    EXPECT_EQ(fenetre->panneau->noms[2], "moyen");
    // The start point and one point per line, so point(2) below belongs to the second line, whose
    // third column is 6.
    EXPECT_EQ(fenetre->courbes[0]->nombre_points(), 3);
    EXPECT_EQ(fenetre->courbes[1]->point(2).y, 6);
    EXPECT_EQ(lit_ligne(1), -1); // the file is closed
    // The window outlives traceur_main. It is deleted here and the global pointer cleared, so that
    // later tests do not reach a dead board.
    delete fenetre;
    installe_fenetre_principale(nullptr);
}

TEST_F(TraceurMain, CancellingTheDialogIsTheMissingFileError)
{
    auto annule = [] {
        // Cancels the file dialog, then closes the error box.
        QTimer annulation;
        // A repeating timer, since two dialogs come one after the other and a single shot would
        // leave the error box open.
        QObject::connect(&annulation, &QTimer::timeout, [] {
            if (auto* dialogue = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialogue->reject();
        });
        annulation.start(0);
        char a[] = "traceur";
        char* argv[] = {a, nullptr};
        traceur_main(1, argv);
    };
    EXPECT_FATAL_DETAIL(annule(), "Erreur initialisation; Fichier introuvable", "");
}
