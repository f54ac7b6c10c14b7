// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/lcd_range.h"

#include <QLCDNumber>
#include <QLabel>
#include <QPalette>
#include <QSlider>
#include <QVBoxLayout>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {

const QColor CHIFFRES(20, 20, 20);
const QColor FOND_LCD(250, 250, 242);

// Slider position of a value: 10 log10(x). Zero and negative values have no
// logarithm; they take the lowest position.
int position_de(long x)
{
    if (x <= 0)
        return 0;
    return static_cast<int>(10 * std::log10(static_cast<double>(x)));
}

} // namespace

LCDRange::LCDRange(const char* legende, QWidget* parent, const char* nom) : QWidget(parent)
{
    if (nom)
        setObjectName(QString::fromLatin1(nom));

    lcd = new QLCDNumber(5, this);
    lcd->setObjectName("lcd");
    // Flat dark segments on a light ground read at a glance; the styles'
    // outlined segments in the window's own colours do not.
    lcd->setSegmentStyle(QLCDNumber::Flat);
    QPalette couleurs = lcd->palette();
    couleurs.setColor(QPalette::WindowText, CHIFFRES);
    couleurs.setColor(QPalette::Window, FOND_LCD);
    lcd->setPalette(couleurs);
    lcd->setAutoFillBackground(true);
    lcd->setMinimumHeight(34);

    slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName("slider");
    slider->setRange(0, 50);
    slider->setValue(0);

    label = new QLabel(" ", this);
    label->setObjectName("label");
    label->setAlignment(Qt::AlignCenter);

    connect(slider, &QSlider::valueChanged, this, &LCDRange::actualise);
    // Only the main window has periodicite(int); the control is made for it.
    if (parent && parent->metaObject()->indexOfSlot("periodicite(int)") >= 0)
        connect(this, SIGNAL(valueChanged(int)), parent, SLOT(periodicite(int)));

    setFocusProxy(slider);

    auto* boite = new QVBoxLayout(this);
    boite->setContentsMargins(0, 0, 0, 0);
    boite->addWidget(lcd);
    boite->addWidget(slider);
    boite->addWidget(label);

    setText(legende);
}

int LCDRange::valeur_affichee() const { return static_cast<int>(lcd->value()); }

void LCDRange::setValue(int x)
{
    slider->setValue(position_de(x));
    lcd->display(x);
}

void LCDRange::setRange(long minVal, long maxVal)
{
    if (minVal < 0 || maxVal > 100000 || maxVal < minVal) {
        qWarning("LCDRange::setRange(%ld,%ld)\n\tRange must be 0..99\n\tand minVal must not be greater than maxVal",
                 minVal, maxVal);
        return;
    }
    slider->setRange(position_de(minVal), position_de(maxVal));
}

void LCDRange::setText(const char* s) { label->setText(QString::fromLatin1(s ? s : "")); }

void LCDRange::actualise(int p)
{
    // The slider's positions stay far below the bound; a direct call with a
    // larger one must not overflow.
    int a = static_cast<int>(std::min(std::exp(0.23 * p) + 0.5, 2.0e9));
    if (a >= 3000)
        a = (a + 500) / 1000 * 1000;
    if (a >= 300)
        a = (a + 50) / 100 * 100;
    if (a >= 30)
        a = (a + 5) / 10 * 10;
    if (a >= 15)
        a = (a + 2) / 5 * 5;
    lcd->display(a);
    emit valueChanged(a);
}
