// SPDX-License-Identifier: GPL-3.0-or-later
// traceur --export through the real binary, with no display at all: the
// picture is the plot the window shows, checked pixel by pixel.

#include "viewer/export.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <filesystem>
#include <map>
#include <thread>

#include <sys/stat.h>
#include <set>
#include <string>
#include <vector>

#include "display/cannon_field.h"
#include "display/fenetre.h"
#include "display/game_board.h"
#include "display/outils_fenetre.h"
#include "e2e/processus.h"
#include "support/dossier_temporaire.h"
#include "support/fichiers.h"
#include "viewer/traceur.h"

namespace {

const QColor FOND(240, 181, 84);
const QColor NOIR(0, 0, 0);
const QColor BLANC(255, 255, 255);

// Curve 0 flat at 50 and curve 1 at 30, up to x = 25. In a panel of 455 x
// 300 (400 x 250 between the axis ends, x 0..50, y 0..100): curve 0 runs
// along y = 140, curve 1 along y = 190, and (336, 58) is empty ground.
const char* const COURBES = "10\t50\t30\n25\t50\t30\n";
const QPoint SUR_0(136, 140), SUR_1(200, 190), SUR_LE_FOND(336, 58);

class Export : public TestDansDossier {
protected:
    Resultat traceur(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> ligne = {TRACEUR_BIN};
        ligne.insert(ligne.end(), arguments.begin(), arguments.end());
        return execute(ligne, Environnement{{}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}});
    }
    static std::set<std::string> fichiers()
    {
        std::set<std::string> noms;
        for (const auto& e : std::filesystem::directory_iterator("."))
            noms.insert(e.path().filename().string());
        return noms;
    }
    static int pixels_sombres(const QImage& image, const QRect& zone)
    {
        int n = 0;
        for (int y = zone.top(); y <= zone.bottom(); ++y)
            for (int x = zone.left(); x <= zone.right(); ++x)
                n += pixel(image, x, y).lightness() < 80;
        return n;
    }
    // Left of the colour marker of curve i, where its name goes.
    static QRect zone_du_nom(int i, int W = 455, int H = 300)
    {
        return QRect(W - 100, H - (H - 80) * i / 7 - 50 + 2 - 5, 82, 11);
    }
};

} // namespace

TEST_F(Export, PngWithoutADisplayShowsTheCurvesAndTheirNames)
{
    ecrit_fichier("run.tsd", COURBES);
    Resultat r = traceur({"--export", "plot.png", "--size", "455x300", "--noms", "meilleur,moyen", "run.tsd"});
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.sortie, "");
    EXPECT_EQ(fichiers(), (std::set<std::string>{"plot.png", "run.tsd"}));
    const QImage png("plot.png");
    ASSERT_EQ(png.size(), QSize(455, 300));
    EXPECT_EQ(pixel(png, SUR_0.x(), SUR_0.y()), NOIR);
    EXPECT_EQ(pixel(png, SUR_1.x(), SUR_1.y()), BLANC);
    EXPECT_EQ(pixel(png, SUR_LE_FOND.x(), SUR_LE_FOND.y()), FOND);
    EXPECT_GT(pixels_sombres(png, zone_du_nom(0)), 20);
    EXPECT_GT(pixels_sombres(png, zone_du_nom(1)), 20);
    EXPECT_EQ(pixels_sombres(png, zone_du_nom(2)), 0);

    // Without a size: 800 x 600.
    ASSERT_EQ(traceur({"--export", "grand.PNG", "run.tsd"}).statut, 0);
    EXPECT_EQ(QImage("grand.PNG").size(), QSize(LARGEUR_EXPORT, HAUTEUR_EXPORT));
}

TEST_F(Export, SvgDrawsTheSamePlot)
{
    ecrit_fichier("run.tsd", COURBES);
    Resultat r = traceur({"--export", "plot.svg", "--size", "455x300", "run.tsd"});
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    QSvgRenderer svg(QStringLiteral("plot.svg"));
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.viewBox(), QRect(0, 0, 455, 300));
    QImage rendu(455, 300, QImage::Format_RGB32);
    rendu.fill(Qt::gray);
    QPainter peintre(&rendu);
    svg.render(&peintre);
    peintre.end();
    EXPECT_EQ(pixel(rendu, SUR_0.x(), SUR_0.y()), NOIR);
    EXPECT_EQ(pixel(rendu, SUR_1.x(), SUR_1.y()), BLANC);
    EXPECT_EQ(pixel(rendu, SUR_LE_FOND.x(), SUR_LE_FOND.y()), FOND);
}

TEST_F(Export, TheExportIsWhatTheWindowShowsAtTheEndOfTheFile)
{
    // A real run's file, widening both axes on the way.
    std::string texte;
    for (int x = 0; x <= 300; ++x)
        texte += std::to_string(x) + "\t" + std::to_string(40 + x % 37) + "\t" + std::to_string(x * x / 200) + "\n";
    ecrit_fichier("run.tsd", texte);

    GameBoard fenetre;
    fenetre.show();
    installe_fenetre_principale(&fenetre);
    fenetre.panneau->nomme(0, "a");
    fenetre.panneau->nomme(1, "b");
    ouvre_fichier("run.tsd");
    while (lit_ligne(1) != -1) {
    }
    ferme_fichier();
    installe_fenetre_principale(nullptr);
    laisse_tourner();
    const QImage ecran = image_de(*fenetre.panneau).convertToFormat(QImage::Format_RGB32);

    const QSize taille = fenetre.panneau->size();
    const std::string texte_taille = std::to_string(taille.width()) + "x" + std::to_string(taille.height());
    ASSERT_EQ(traceur({"--export", "plot.png", "--size", texte_taille, "--noms", "a,b", "run.tsd"}).statut, 0);
    const QImage png = QImage("plot.png").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(png.size(), ecran.size());
    // Curves 5 to 7 take colours drawn from the generator: their markers,
    // in the last columns, differ from one process to another.
    const QRect sans_marqueurs(0, 0, taille.width() - 12, taille.height());
    EXPECT_EQ(png.copy(sans_marqueurs), ecran.copy(sans_marqueurs));
}

TEST_F(Export, UnreadableFileUnknownExtensionOrUnwritablePictureAreFatal)
{
    ecrit_fichier("run.tsd", COURBES);
    std::filesystem::create_directory("dossier.tsd");
    struct Cas {
        std::vector<std::string> arguments;
        std::string erreur; // the lines appended to tessara.err
    } cas[] = {
        {{"--export", "plot.png", "absent.tsd"}, "Erreur initialisation; Fichier introuvable\nabsent.tsd\n"},
        {{"--export", "plot.png", "dossier.tsd"}, "Erreur initialisation; Fichier introuvable\ndossier.tsd\n"},
        {{"--export", "plot.png", "/dev/zero"}, "Erreur initialisation; Fichier introuvable\n/dev/zero\n"},
        {{"--export", "plot.jpg", "run.tsd"}, "Erreur export; extension inconnue (.png ou .svg)\nplot.jpg\n"},
        {{"--export", "plot", "run.tsd"}, "Erreur export; extension inconnue (.png ou .svg)\nplot\n"},
        {{"--export", "absent/plot.svg", "run.tsd"}, "Erreur export; ecriture impossible\nabsent/plot.svg\n"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.erreur);
        Resultat r = traceur(c.arguments);
        EXPECT_EQ(r.statut, 1);
        EXPECT_EQ(lit_fichier("tessara.err"), c.erreur);
        // Said on the terminal too, where the export was asked for.
        EXPECT_NE(r.erreurs.find(c.erreur.substr(0, c.erreur.find('\n'))), std::string::npos) << r.erreurs;
        // And why, whatever the entry point.
        const std::map<std::string, std::string> raisons = {{"dossier.tsd", "(c'est un dossier)"},
                                                            {"/dev/zero", "(c'est un périphérique)"},
                                                            {"absent.tsd", "No such file or directory"}};
        if (auto raison = raisons.find(c.arguments[2]); raison != raisons.end()) {
            EXPECT_NE(r.erreurs.find(raison->second), std::string::npos) << r.erreurs;
        }
        EXPECT_EQ(fichiers(), (std::set<std::string>{"dossier.tsd", "run.tsd", "tessara.err"}));
        std::filesystem::remove("tessara.err");
    }
}

// A pipe is opened once and read to its end: a writer that comes later, or
// one that has already finished writing, loses nothing.
TEST_F(Export, APipeIsReadWholeWhateverTheWriterDoes)
{
    ecrit_fichier("run.tsd", COURBES);
    ASSERT_EQ(traceur({"--export", "attendu.png", "run.tsd"}).statut, 0);
    for (const char* ecrivain : {"sleep 1; cat run.tsd > tube", "cat run.tsd > tube"}) {
        SCOPED_TRACE(ecrivain);
        std::filesystem::remove("tube");
        std::filesystem::remove("plot.png");
        ASSERT_EQ(::mkfifo("tube", 0600), 0);
        Resultat ecriture;
        std::thread t([&] { ecriture = execute({"/bin/sh", "-c", ecrivain}); });
        Resultat r = traceur({"--export", "plot.png", "tube"});
        t.join();
        EXPECT_EQ(ecriture.statut, 0);
        EXPECT_EQ(r.statut, 0) << r.erreurs;
        EXPECT_NE(r.erreurs.find("'tube' est un tube"), std::string::npos) << r.erreurs;
        EXPECT_EQ(QImage("plot.png"), QImage("attendu.png"));
    }
}
