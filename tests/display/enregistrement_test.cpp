// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+S in the main window and in the genome window: the picture written
// is what the window shows, checked pixel by pixel in the saved file.

#include "display/enregistrement.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

#include "display/cannon_field.h"
#include "display/game_board.h"
#include "display/genomes.h"
#include "display/outils_fenetre.h"
#include "support/dossier_temporaire.h"

namespace {

const QColor FOND(240, 181, 84);
const QColor NOIR(0, 0, 0);
const QColor FOND_IMAGE(250, 250, 250);
const QColor TRAIT(100, 10, 16);

// The save dialog answers `nom` and counts its calls.
class Enregistrement : public TestDansDossier {
protected:
    void SetUp() override
    {
        TestDansDossier::SetUp();
        remplace_demande_nom([this](QWidget*, const QString& titre, const QString& filtres) {
            ++demandes;
            derniers_filtres = filtres;
            (void)titre;
            return nom;
        });
    }
    void TearDown() override
    {
        remplace_demande_nom({});
        supprime_differes();
    }
    void ctrl_s(QWidget& fenetre) { QTest::keyClick(&fenetre, Qt::Key_S, Qt::ControlModifier); }

    QString nom;
    int demandes = 0;
    QString derniers_filtres;
};

// A main window on screen with a black curve from (0, 50) to (25, 50): half
// way across the panel at mid height.
struct FenetreAvecCourbe {
    GameBoard fenetre;
    FenetreAvecCourbe()
    {
        fenetre.resize(500, 355);
        fenetre.ajoute_point(0, 25, 50);
        fenetre.panneau->nomme(0, "distance");
    }
    CannonField& panneau() { return *fenetre.panneau; }
    // A point on the curve and one of the empty ground, in panel pixels.
    QPoint sur_la_courbe() { return panneau().place(12, 50); }
    QPoint sur_le_fond() { return panneau().place(37, 83); }
};

int pixels_sombres(const QImage& image, const QRect& zone)
{
    int n = 0;
    for (int y = zone.top(); y <= zone.bottom(); ++y)
        for (int x = zone.left(); x <= zone.right(); ++x)
            n += QColor(image.pixel(x, y)).lightness() < 80;
    return n;
}

} // namespace

TEST_F(Enregistrement, CtrlSWritesThePlotAsThePanelShowsItInPngAndSvg)
{
    FenetreAvecCourbe f;
    ASSERT_TRUE(active(f.fenetre));
    laisse_tourner();
    const QImage ecran = image_de(f.panneau()).convertToFormat(QImage::Format_RGB32);

    nom = "courbes.png";
    ctrl_s(f.fenetre);
    EXPECT_EQ(demandes, 1);
    EXPECT_EQ(derniers_filtres, "Images (*.png *.svg)");
    QImage png("courbes.png");
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), f.panneau().size());
    EXPECT_EQ(pixel(png, f.sur_la_courbe().x(), f.sur_la_courbe().y()), NOIR);
    EXPECT_EQ(pixel(png, f.sur_le_fond().x(), f.sur_le_fond().y()), FOND);
    // What you see is what you save, the curve names included.
    EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), ecran);

    nom = "courbes.svg";
    ctrl_s(f.fenetre);
    QSvgRenderer svg(QStringLiteral("courbes.svg"));
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.viewBox(), QRect(QPoint(0, 0), f.panneau().size()));
    QImage rendu(f.panneau().size(), QImage::Format_RGB32);
    rendu.fill(Qt::white);
    QPainter peintre(&rendu);
    svg.render(&peintre);
    peintre.end();
    EXPECT_EQ(pixel(rendu, f.sur_la_courbe().x(), f.sur_la_courbe().y()), NOIR);
    EXPECT_EQ(pixel(rendu, f.sur_le_fond().x(), f.sur_le_fond().y()), FOND);
}

TEST_F(Enregistrement, ANamedCurveShowsItsNameBesideItsMarker)
{
    FenetreAvecCourbe f;
    const int W = f.panneau().width(), H = f.panneau().height();
    // Left of the markers of curve 0 (named) and curve 5 (not named).
    auto zone = [&](int i) {
        const int y = H - (H - 80) * i / 7 - 50 + 2;
        return QRect(W - 100, y - 5, 82, 11);
    };
    nom = "noms.png";
    ASSERT_TRUE(active(f.fenetre));
    ctrl_s(f.fenetre);
    const QImage png("noms.png");
    ASSERT_FALSE(png.isNull());
    EXPECT_GT(pixels_sombres(png, zone(0)), 20);
    EXPECT_EQ(pixels_sombres(png, zone(5)), 0);
}

TEST_F(Enregistrement, CancelledBadOrUnwritableNamesWriteNothingAndTheWindowGoesOn)
{
    FenetreAvecCourbe f;
    ASSERT_TRUE(active(f.fenetre));
    struct Cas {
        QString nom;
        const char* ecrit; // the file that must exist afterwards, or null
        const char* boite; // part of the warning shown, or null
    } cas[] = {
        {"", nullptr, nullptr},
        {"courbes.jpg", nullptr, "extension inconnue"},
        {"absent/courbes.png", nullptr, "ecriture impossible"},
        {"sans_extension", "sans_extension.png", nullptr},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom.toStdString());
        FermeBoites boites;
        nom = c.nom;
        // A closed box may leave the window inactive.
        ASSERT_TRUE(active(f.fenetre));
        ctrl_s(f.fenetre);
        laisse_tourner();
        EXPECT_EQ(boites.vues, c.boite ? 1 : 0);
        if (c.boite) {
            EXPECT_TRUE(boites.texte.contains(c.boite)) << boites.texte.toStdString();
            EXPECT_EQ(boites.icone, QMessageBox::Warning);
        }
        const auto fichiers = QDir(".").entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        EXPECT_EQ(fichiers, c.ecrit ? QStringList{c.ecrit} : QStringList{});
        QFile::remove("sans_extension.png");
    }
    // The window still answers its commands.
    EXPECT_EQ(f.fenetre.ajoute_point(1, 5, 5), 1);
}

TEST_F(Enregistrement, CtrlSInTheGenomeWindowWritesThePictureOnePixelPerBit)
{
    Genomes g(nullptr, "genomes", QPoint(0, 0), Genomes::DRAPEAUX);
    g.resize(128, 40);
    auto allume = [](int i, int j) { return (i * 7 + j * 3) % 5 == 0; };
    g.nouvelle_image(64, 20, 0);
    std::vector<unsigned char> ligne(64);
    for (int j = 0; j < 20; ++j) {
        for (int i = 0; i < 64; ++i)
            ligne[i] = allume(i, j);
        g.ajoute_ligne(ligne.data(), 64);
    }
    g.ajoute_ligne(nullptr, 0);
    ASSERT_TRUE(active(g));

    nom = "genome.png";
    ctrl_s(g);
    EXPECT_EQ(derniers_filtres, "Images PNG (*.png)");
    const QImage png("genome.png");
    ASSERT_EQ(png.size(), QSize(64, 20));
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(pixel(png, i, j), allume(i, j) ? TRAIT : FOND_IMAGE) << i << "," << j;

    // Only PNG; and a window without a picture yet has nothing to save.
    FermeBoites boites;
    nom = "genome.svg";
    ASSERT_TRUE(active(g));
    ctrl_s(g);
    laisse_tourner();
    EXPECT_EQ(boites.vues, 1);
    EXPECT_FALSE(QFileInfo::exists("genome.svg"));
    Genomes vide(nullptr, "genomes", QPoint(0, 0), Genomes::DRAPEAUX);
    ASSERT_TRUE(active(vide));
    nom = "vide.png";
    ctrl_s(vide);
    laisse_tourner();
    EXPECT_EQ(boites.vues, 2);
    EXPECT_FALSE(QFileInfo::exists("vide.png"));
}
