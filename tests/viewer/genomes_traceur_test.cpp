// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/genomes_traceur.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QShortcut>

#include <string>
#include <vector>

#include "display/game_board.h"
#include "display/outils_fenetre.h"

// Checks the genome window that a GameBoard opens through the function given to branche_genomes,
// here Genomes::ouvre. The tests plug that function in before calling genomes(), then hold the
// window found in fenetre_genomes in a QPointer, which turns null if the widget is destroyed. Both
// ways of leaving clear fenetre_genomes, but closing by the window system keeps the widget alive,
// hidden, while the quit keys destroy it.
TEST(GenomesTraceur, IsAnOrdinaryWindowOf100By100InTheGroundColour)
{
    GameBoard fenetre;
    fenetre.branche_genomes(&Genomes::ouvre);
    fenetre.genomes();
    QPointer<QWidget> g = fenetre.fenetre_genomes;
    ASSERT_FALSE(g.isNull());
    EXPECT_STREQ(g->metaObject()->className(), "Genomes");
    EXPECT_EQ(g->objectName(), "genomes");
    EXPECT_EQ(g->windowTitle(), "genomes");
    EXPECT_EQ(g->parent(), nullptr);
    EXPECT_EQ(g->windowType(), Qt::Window);
    EXPECT_FALSE(g->windowFlags().testFlag(Qt::CustomizeWindowHint));
    EXPECT_EQ(g->size(), QSize(100, 100));
    EXPECT_FALSE(g->testAttribute(Qt::WA_DeleteOnClose));

    const QImage image = image_de(*g);
    int autres = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            autres += pixel(image, x, y) != QColor(240, 181, 84);
    EXPECT_EQ(autres, 0);

    std::vector<std::string> emplacements, signaux;
    const QMetaObject* m = g->metaObject();
    // Starting at methodOffset() leaves out what the base classes declare, so a signal or slot
    // added to Genomes, or moved, makes the comparisons below fail.
    for (int k = m->methodOffset(); k < m->methodCount(); ++k)
        (m->method(k).methodType() == QMetaMethod::Signal ? signaux : emplacements)
            .push_back(m->method(k).methodSignature().toStdString());
    EXPECT_EQ(emplacements, (std::vector<std::string>{"reDraw()", "quit()"}));
    EXPECT_EQ(signaux, (std::vector<std::string>{"reDrawing()", "mourant()"}));

    QList<QKeySequence> touches;
    for (QShortcut* s : g->findChildren<QShortcut*>())
        touches.push_back(s->key());
    EXPECT_EQ(touches, (QList<QKeySequence>{Qt::Key_R, Qt::Key_Space, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Q,
                                            QKeySequence(Qt::CTRL | Qt::Key_Q)}));
}

TEST(GenomesTraceur, ClosedByTheWindowSystemItIsForgottenButOnlyHidden)
{
    GameBoard fenetre;
    fenetre.branche_genomes(&Genomes::ouvre);
    fenetre.genomes();
    QPointer<QWidget> g = fenetre.fenetre_genomes;
    int annonces = 0;
    QObject::connect(static_cast<Genomes*>(g.data()), &Genomes::mourant, [&] { ++annonces; });
    g->close();
    supprime_differes();
    EXPECT_EQ(annonces, 1);
    EXPECT_EQ(fenetre.fenetre_genomes, nullptr);
    ASSERT_FALSE(g.isNull());
    EXPECT_FALSE(g->isVisible());

    // The next Genome command opens another one.
    fenetre.genomes();
    EXPECT_NE(fenetre.fenetre_genomes, nullptr);
    // The first window is still alive, so its address cannot have been reused: a different pointer
    // means a new widget.
    EXPECT_NE(fenetre.fenetre_genomes, g.data());
    // It has no parent and the board has forgotten it, so the test deletes it.
    delete g.data();
}

TEST(GenomesTraceur, ItsQuitKeysDeleteIt)
{
    GameBoard fenetre;
    fenetre.branche_genomes(&Genomes::ouvre);
    // One board serves the three keys, so the later passes also show that the window opens again
    // after a quit.
    for (QKeySequence touche : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_Q)}) {
        fenetre.genomes();
        QPointer<QWidget> g = fenetre.fenetre_genomes;
        ASSERT_TRUE(active(*g));
        QTest::keySequence(g, touche);
        supprime_differes();
        EXPECT_TRUE(g.isNull()) << touche.toString().toStdString();
        EXPECT_EQ(fenetre.fenetre_genomes, nullptr);
    }
}
