// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/lcd_range.h"

#include <gtest/gtest.h>

#include <QLCDNumber>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>

#include <string>
#include <vector>

#include "display/game_board.h"
#include "display/outils_fenetre.h"

namespace {

// Checks how LCDRange links a logarithmic slider, an LCD and the valueChanged signal, mostly
// through the control a GameBoard owns, whose periode must follow each announcement. Ten slider
// positions make one factor of ten. Qt message handlers are plain functions without a context
// argument, so capture reaches the current collector through this pointer, which is null while no
// Avertissements exists.
std::vector<std::string>* avertissements = nullptr;

void capture(QtMsgType type, const QMessageLogContext&, const QString& texte)
{
    if (type == QtWarningMsg && avertissements)
        avertissements->push_back(texte.toStdString());
}

// Collects what the control writes through Qt's warning output.
struct Avertissements {
    // capture writes here through the global pointer, so only one collector may live at a time: a
    // nested one would take over the pointer and clear it when it ends.
    std::vector<std::string> textes;
    QtMessageHandler precedent;
    Avertissements()
    {
        avertissements = &textes;
        precedent = qInstallMessageHandler(capture);
    }
    ~Avertissements()
    {
        qInstallMessageHandler(precedent);
        avertissements = nullptr;
    }
};

// Needs at least one recorded signal, hence the ASSERT on the count before each use.
int dernier(const QSignalSpy& spy) { return spy.last().at(0).toInt(); }

} // namespace

// The control as the main window builds it: range 1 to 1000 (positions 0 to
// 30), announcing to the window's periodicite(int).
TEST(LCDRange, EachSliderPositionShowsAndAnnouncesItsRoundedValue)
{
    // Entry p is close to 10^(p/10), rounded to a handy figure: position 13 gives 19.95, shown as
    // 20, and position 15 gives 31.6, shown as 30.
    const int attendu[31] = {1, 1, 2, 2, 3, 3, 4, 5, 6, 8, 10, 13, 15, 20, 25, 30,
                             40, 50, 60, 80, 100, 130, 160, 200, 250, 300, 400, 500, 600, 800, 1000};
    GameBoard fenetre;
    LCDRange& r = *fenetre.reglage;
    EXPECT_EQ(r.slider->minimum(), 0);
    EXPECT_EQ(r.slider->maximum(), 30);
    QSignalSpy annonces(&r, &LCDRange::valueChanged);
    for (int p = 0; p <= 30; ++p) {
        r.slider->setValue(p); // from 13 after construction, so every move changes it
        // Positions 0 and 1 both stand for 1, and still each move is announced.
        ASSERT_EQ(annonces.count(), p + 1);
        EXPECT_EQ(dernier(annonces), attendu[p]) << p;
        EXPECT_EQ(r.valeur_affichee(), attendu[p]) << p;
        EXPECT_EQ(fenetre.periode, attendu[p]) << p;
    }
}

TEST(LCDRange, SetValueShowsTheValueAndAnnouncesTheRoundedValueOfItsPosition)
{
    // The position is 10 * log10(valeur) cut to an integer, then held within the slider's range:
    // 25 gives 13.98, so position 13, which announces 20 while the LCD keeps 25. 5000 gives 36.99
    // and stops at 30.
    struct Cas {
        int valeur;
        int position;
        int annonce; // -1: nothing announced
    } cas[] = {
        {25, 13, 20}, {50, 16, 40}, {100, 20, 100}, {10, 10, 10}, {1, 0, 1}, {5000, 30, 1000}, // the slider stops at its end
        {0, 0, 1},
        {-7, 0, 1}, // no logarithm: the lowest position
        {5, 6, -1}, // position 6 already: only the LCD changes
    };
    GameBoard fenetre;
    LCDRange& r = *fenetre.reglage;
    QSignalSpy annonces(&r, &LCDRange::valueChanged);
    for (const Cas& c : cas) {
        // Every case starts from position 6; the clear below drops the signal this move may send.
        // For 5, which gives 6.99, the slider does not move and so nothing is announced.
        r.slider->setValue(6);
        annonces.clear();
        r.setValue(c.valeur);
        EXPECT_EQ(r.slider->value(), c.position) << c.valeur;
        EXPECT_EQ(r.valeur_affichee(), c.valeur) << c.valeur;
        if (c.annonce < 0) {
            EXPECT_EQ(annonces.count(), 0) << c.valeur;
        } else {
            ASSERT_EQ(annonces.count(), 1) << c.valeur;
            EXPECT_EQ(dernier(annonces), c.annonce) << c.valeur;
            EXPECT_EQ(fenetre.periode, c.annonce) << c.valeur;
        }
    }
}

TEST(LCDRange, SetRangeRefusesBadRangesWithAWarningAndKeepsTheSlider)
{
    // One case for each reason to refuse: bounds in the wrong order, a maximum above 100000, a
    // negative minimum.
    struct Cas {
        long min;
        long max;
    } refuses[] = {{5, 2}, {1, 100001}, {-1, 10}};
    GameBoard fenetre;
    LCDRange& r = *fenetre.reglage;
    for (const Cas& c : refuses) {
        // A new collector per case, so the count of 1 covers this call alone.
        Avertissements a;
        r.setRange(c.min, c.max);
        ASSERT_EQ(a.textes.size(), 1u);
        EXPECT_EQ(a.textes[0], "LCDRange::setRange(" + std::to_string(c.min) + "," + std::to_string(c.max) +
                                   ")\n\tRange must be 0..99\n\tand minVal must not be greater than maxVal");
        EXPECT_EQ(r.slider->minimum(), 0);
        EXPECT_EQ(r.slider->maximum(), 30);
    }

    Avertissements a;
    // The largest maximum accepted: 100 is position 20 and 100000 position 50.
    r.setRange(100, 100000);
    EXPECT_EQ(r.slider->minimum(), 20);
    EXPECT_EQ(r.slider->maximum(), 50);
    r.setRange(0, 1000); // no logarithm of 0: the lowest position
    EXPECT_EQ(r.slider->minimum(), 0);
    EXPECT_EQ(r.slider->maximum(), 30);
    EXPECT_TRUE(a.textes.empty());
}

TEST(LCDRange, IsBuiltAsAnLcdOverASliderOverItsCaption)
{
    LCDRange r("Periode affichage", nullptr, "periode");
    EXPECT_STREQ(r.metaObject()->className(), "LCDRange");
    EXPECT_EQ(r.objectName(), "periode");
    EXPECT_EQ(r.lcd->objectName(), "lcd");
    EXPECT_EQ(r.lcd->digitCount(), 5);
    EXPECT_EQ(r.lcd->segmentStyle(), QLCDNumber::Flat);
    EXPECT_EQ(r.slider->objectName(), "slider");
    EXPECT_EQ(r.slider->orientation(), Qt::Horizontal);
    EXPECT_EQ(r.slider->maximum(), 50);
    // Focus given to the control goes to the slider, so the arrow keys work on it.
    EXPECT_EQ(r.focusProxy(), r.slider);
    EXPECT_EQ(r.label->objectName(), "label");
    EXPECT_EQ(r.label->text(), "Periode affichage");
    EXPECT_EQ(r.label->alignment(), Qt::AlignCenter);
    // A hex escape takes in every hex digit that follows; here the "l" ends it. A word with a to f
    // after the accent would need the literal split.
    r.setText("d\xe9lai"); // Latin-1
    EXPECT_EQ(r.label->text(), QString::fromUtf8("délai"));
}

TEST(LCDRange, ItsDigitsAreDarkOnALightGround)
{
    LCDRange r("Periode affichage", nullptr, "periode");
    r.resize(120, 80);
    // An 8 lights all seven segments, which gives the most dark pixels three digits can have.
    r.setValue(888);
    const QImage image = image_de(*r.lcd);
    int clairs = 0, sombres = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Lightness runs from 0 to 255; the values from 60 to 220, such as blended edges,
            // count on neither side.
            const int l = pixel(image, x, y).lightness();
            clairs += l > 220;
            sombres += l < 60;
        }
    const int total = image.width() * image.height();
    // Mostly light ground, and three full 8s in solid dark segments.
    EXPECT_GT(clairs, total / 2);
    EXPECT_GT(sombres, total / 20);
}
