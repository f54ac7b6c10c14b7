// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures written from the windows: the curve plot as PNG or SVG (by the
// name's extension), the genome picture as PNG. The file name comes from the
// standard save dialog, which tests replace so that nothing waits for a user.

#include <QPixmap>
#include <QSize>
#include <QString>

#include <functional>

class CannonField;
class QWidget;

// Asks for the name of the file to write; empty when the user cancels.
using DemandeNom = std::function<QString(QWidget* parent, const QString& titre, const QString& filtres)>;
// Replaces the dialog; an empty function brings the standard one back.
void remplace_demande_nom(DemandeNom demande);
QString demande_nom(QWidget* parent, const QString& titre, const QString& filtres);

// "png" or "svg" from the name's extension (any case), else empty.
QString format_image(const QString& chemin);

// The plot as the panel draws it, at `taille`, to `chemin` (.png or .svg).
// False, with the reason in `erreur`, when the extension is neither or the
// file cannot be written.
bool enregistre_courbes(CannonField& panneau, QSize taille, const QString& chemin, QString* erreur);
// A picture as PNG; false, with the reason, when it cannot be written.
bool enregistre_png(const QPixmap& image, const QString& chemin, QString* erreur);

// What the windows' Ctrl+S does: ask for a name (".png" added when it has
// no extension), write, and say in a warning box what went wrong. A
// failed save never ends the run.
void enregistre_courbes_dialogue(QWidget* parent, CannonField& panneau);
void enregistre_png_dialogue(QWidget* parent, const QPixmap& image);
