// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/enregistrement.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QSaveFile>
#include <QSvgGenerator>

#include "display/cannon_field.h"

namespace {

// Saves the curve plot as PNG or SVG, and a pixmap as PNG. The dialogue functions ask for a name,
// stop quietly when it is empty, complete its extension and call the matching writer. A writer
// that fails returns false and fills *erreur, which the dialogue shows in a warning box. Names
// come from Qt's file dialog unless a replacement has been installed, which then serves both
// dialogues.
DemandeNom demande_remplacee;

// A name typed without extension gets ".png".
QString avec_extension(const QString& nom)
{
    // Only the text after the last dot counts: "essai" becomes "essai.png", but "essai.v2" stays
    // as it is and format_image then rejects it.
    return QFileInfo(nom).suffix().isEmpty() ? nom + ".png" : nom;
}

void previent(QWidget* parent, const QString& erreur)
{
    QMessageBox::warning(parent, QStringLiteral("Tessara"), erreur);
}

} // namespace

void remplace_demande_nom(DemandeNom demande) { demande_remplacee = std::move(demande); }

QString demande_nom(QWidget* parent, const QString& titre, const QString& filtres)
{
    if (demande_remplacee)
        return demande_remplacee(parent, titre, filtres);
    return QFileDialog::getSaveFileName(parent, titre, QString(), filtres);
}

QString format_image(const QString& chemin)
{
    // Lower-cased so that "PLOT.SVG" is accepted too; callers test for an empty result to detect
    // an unsupported extension.
    const QString suffixe = QFileInfo(chemin).suffix().toLower();
    return suffixe == "png" || suffixe == "svg" ? suffixe : QString();
}

bool enregistre_courbes(CannonField& panneau, QSize taille, const QString& chemin, QString* erreur)
{
    const QString format = format_image(chemin);
    if (format.isEmpty()) {
        *erreur = QStringLiteral("extension inconnue (.png ou .svg): ") + chemin;
        return false;
    }
    // Written whole or not at all: an earlier file of that name is only
    // replaced once the new one is complete.
    QSaveFile fichier(chemin);
    bool ecrit = fichier.open(QIODevice::WriteOnly);
    if (ecrit && format == "svg") {
        QSvgGenerator svg;
        svg.setOutputDevice(&fichier);
        // At 96 dots per inch a viewer's pixel (CSS px) is one panel pixel.
        svg.setResolution(96);
        svg.setSize(taille);
        svg.setViewBox(QRect(QPoint(0, 0), taille));
        svg.setTitle(QStringLiteral("Tessara"));
        // The painter inside rend is destroyed before rend returns, which ends the SVG document
        // ahead of the commit below.
        panneau.rend(svg, taille);
    } else if (ecrit) {
        QImage image(taille, QImage::Format_RGB32);
        panneau.rend(image, taille);
        ecrit = image.save(&fichier, "PNG");
    }
    // After a failed open or write, commit is skipped and QSaveFile discards its temporary file,
    // leaving the earlier one untouched.
    ecrit = ecrit && fichier.commit();
    if (!ecrit)
        *erreur = QStringLiteral("ecriture impossible: ") + chemin;
    return ecrit;
}

bool enregistre_png(const QPixmap& image, const QString& chemin, QString* erreur)
{
    if (image.isNull()) {
        *erreur = QStringLiteral("pas encore d'image a enregistrer");
        return false;
    }
    if (format_image(chemin) != "png") {
        *erreur = QStringLiteral("l'image des genomes s'enregistre en PNG (.png): ") + chemin;
        return false;
    }
    QSaveFile fichier(chemin);
    // The order matters: commit runs only once the image is fully encoded.
    if (!fichier.open(QIODevice::WriteOnly) || !image.save(&fichier, "PNG") || !fichier.commit()) {
        *erreur = QStringLiteral("ecriture impossible: ") + chemin;
        return false;
    }
    return true;
}

void enregistre_courbes_dialogue(QWidget* parent, CannonField& panneau)
{
    const QString nom = demande_nom(parent, QStringLiteral("Enregistrer les courbes"),
                                    QStringLiteral("Images (*.png *.svg)"));
    if (nom.isEmpty())
        return;
    QString erreur;
    if (!enregistre_courbes(panneau, panneau.size(), avec_extension(nom), &erreur))
        previent(parent, erreur);
}

void enregistre_png_dialogue(QWidget* parent, const QPixmap& image)
{
    const QString nom = demande_nom(parent, QStringLiteral("Enregistrer l'image des genomes"),
                                    QStringLiteral("Images PNG (*.png)"));
    if (nom.isEmpty())
        return;
    QString erreur;
    if (!enregistre_png(image, avec_extension(nom), &erreur))
        previent(parent, erreur);
}
