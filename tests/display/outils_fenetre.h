// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the widget tests (display and viewer): a scripted step
// function, event processing, window activation for keyboard shortcuts,
// pixels of a grabbed widget.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

// A step function that records every mode it is called with and answers as
// the simulator's yearly step does by default: the mode itself, except a
// photograph (3) which answers 0.
struct EtapeScriptee {
    std::vector<int> modes;
    std::function<int(int)> reponse = [](int mode) { return mode == 3 ? 0 : mode; };

    std::function<int(int)> fonction()
    {
        return [this](int mode) {
            modes.push_back(mode);
            return reponse(mode);
        };
    }
};

// Lets the event loop run: a pending 0 ms single-shot tick fires, a repeating
// one fires several times.
inline void laisse_tourner(int fois = 20)
{
    for (int i = 0; i < fois; ++i)
        QCoreApplication::processEvents();
}

// Deletes the windows that asked to be deleted.
inline void supprime_differes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Shortcuts only reach the active window.
inline bool active(QWidget& fenetre)
{
    fenetre.show();
    fenetre.activateWindow();
    return QTest::qWaitForWindowActive(&fenetre);
}

inline QColor pixel(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

inline QImage image_de(QWidget& widget) { return widget.grab().toImage(); }

// Closes every modal message box as soon as it shows, noting what it showed.
struct FermeBoites {
    QTimer minuteur;
    int vues = 0;
    QString titre;
    QString texte;
    QWidget* parent = nullptr;
    QMessageBox::Icon icone = QMessageBox::NoIcon;
    FermeBoites()
    {
        QObject::connect(&minuteur, &QTimer::timeout, [this] {
            if (auto* boite = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++vues;
                titre = boite->windowTitle();
                texte = boite->text();
                parent = boite->parentWidget();
                icone = boite->icon();
                boite->done(0);
            }
        });
        minuteur.start(0);
    }
};
