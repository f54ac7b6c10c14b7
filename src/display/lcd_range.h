// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The display period control: a five-digit LCD over a logarithmic slider over
// a caption. Position p stands for about 10^(p/10); moving the slider shows a
// rounded value and announces it to the parent's periodicite(int).

#include <QWidget>

class QLCDNumber;
class QSlider;
class QLabel;

class LCDRange : public QWidget {
    Q_OBJECT

public:
    LCDRange(const char* legende, QWidget* parent = nullptr, const char* nom = nullptr);

    // The number shown on the LCD, truncated toward zero.
    int valeur_affichee() const;

    QLCDNumber* lcd;
    QSlider* slider;
    QLabel* label;

public slots:
    void setValue(int x);
    void setRange(long minVal, long maxVal);
    void setText(const char* s);
    void actualise(int p);

signals:
    void valueChanged(int);
};
