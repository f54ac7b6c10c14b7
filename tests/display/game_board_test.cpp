// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/game_board.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLCDNumber>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "display/cannon_field.h"
#include "display/fenetre.h"
#include "display/genomes.h"
#include "display/lcd_range.h"
#include "display/outils_fenetre.h"

namespace {

// Gives each test a new window whose step function is scripted: etape records the mode of each
// step and may choose the answer, so tests drive the window by keys and buttons and then read
// etape.modes. In those records 1 is a continuous step, 0 a single step and 3 a photograph.
class Fenetre : public ::testing::Test {
protected:
    void SetUp() override
    {
        fenetre.branche_etape(etape.fonction());
        // Wraps the real opening function to count its calls, so that tests can tell opening a
        // window from raising one.
        fenetre.branche_genomes([this](GameBoard* controleur) {
            ++ouvertures;
            return Genomes::ouvre(controleur);
        });
    }
    // Runs pending deferred deletions while the fixture's window still exists; the members are
    // destroyed only after TearDown.
    void TearDown() override { supprime_differes(); }

    QPushButton* bouton(const char* nom) { return fenetre.findChild<QPushButton*>(nom); }
    // Paused, as the simulator starts.
    void en_pause()
    {
        // Key clicks reach the window's shortcuts only when it is active. Stepping from the
        // initial mode 0 then pauses it in mode 2 without ordering a step.
        ASSERT_TRUE(active(fenetre));
        fenetre.stepwise();
        ASSERT_EQ(fenetre.mode, 2);
    }
    // Copies the modes recorded from index debut on. Tests note the size before a command and pass
    // it here to see just what followed; debut must not exceed the current size.
    std::vector<int> depuis(std::size_t debut) const
    {
        return std::vector<int>(etape.modes.begin() + static_cast<long>(debut), etape.modes.end());
    }
    bool tous(std::size_t debut, int mode) const
    {
        for (std::size_t k = debut; k < etape.modes.size(); ++k)
            if (etape.modes[k] != mode)
                return false;
        // An empty range counts as failure, so a run that has stopped cannot pass for one that
        // goes on in the right mode.
        return etape.modes.size() > debut;
    }

    // Declared before fenetre, hence destroyed after it: the window holds a function obtained from
    // this object.
    EtapeScriptee etape;
    GameBoard fenetre;
    int ouvertures = 0;
};

struct Methodes {
    std::vector<std::string> signaux;
    std::vector<std::string> slots_publics;
    std::vector<std::string> slots_proteges;
    std::vector<std::string> slots_prives;
};

// Sorts a class's own signals and slots into lists, keeping the meta-object's order, which follows
// the declarations. The tests can thus detect a renamed, moved or reordered slot.
Methodes methodes(const QMetaObject& m)
{
    Methodes r;
    // Starting at methodOffset leaves out what is inherited from QWidget and QObject.
    for (int k = m.methodOffset(); k < m.methodCount(); ++k) {
        const QMetaMethod methode = m.method(k);
        const std::string signature = methode.methodSignature().toStdString();
        // A method that is neither a signal nor a slot is left out of the lists.
        if (methode.methodType() == QMetaMethod::Signal)
            r.signaux.push_back(signature);
        else if (methode.methodType() == QMetaMethod::Slot)
            (methode.access() == QMetaMethod::Public      ? r.slots_publics
             : methode.access() == QMetaMethod::Protected ? r.slots_proteges
                                                          : r.slots_prives)
                .push_back(signature);
    }
    return r;
}

using Noms = std::vector<std::string>;

} // namespace

TEST(MetaObjets, KeepTheirClassNamesSlotsAndSignalsInDeclarationOrder)
{
    EXPECT_STREQ(GameBoard::staticMetaObject.className(), "GameBoard");
    Methodes m = methodes(GameBoard::staticMetaObject);
    // Slots can be connected by these signature strings, so changing a name or parameter type
    // would break such a connection at run time rather than at compile time.
    EXPECT_EQ(m.slots_publics, (Noms{"periodicite(int)", "stepwise()", "continuous()", "genomes_fin()", "genomes()"}));
    EXPECT_EQ(m.slots_proteges, (Noms{"calcule()", "redraw()", "photographie()"}));
    EXPECT_TRUE(m.signaux.empty());

    EXPECT_STREQ(CannonField::staticMetaObject.className(), "CannonField");
    m = methodes(CannonField::staticMetaObject);
    EXPECT_EQ(m.signaux, (Noms{"reDrawing()"}));
    EXPECT_TRUE(m.slots_publics.empty() && m.slots_proteges.empty() && m.slots_prives.empty());

    EXPECT_STREQ(LCDRange::staticMetaObject.className(), "LCDRange");
    m = methodes(LCDRange::staticMetaObject);
    EXPECT_EQ(m.slots_publics, (Noms{"setValue(int)", "setRange(long,long)", "setText(const char*)", "actualise(int)"}));
    EXPECT_EQ(m.signaux, (Noms{"valueChanged(int)"}));
    // indexOfSlot counts inherited methods too, which is the numbering that method() expects.
    const int setRange = LCDRange::staticMetaObject.indexOfSlot("setRange(long,long)");
    EXPECT_EQ(LCDRange::staticMetaObject.method(setRange).parameterNames(), (QList<QByteArray>{"minVal", "maxVal"}));

    EXPECT_STREQ(Genomes::staticMetaObject.className(), "Genomes");
    m = methodes(Genomes::staticMetaObject);
    EXPECT_EQ(m.slots_publics, (Noms{"reDraw()", "quit()"}));
    EXPECT_EQ(m.slots_prives, (Noms{"zoume()", "dezoume()"}));
    EXPECT_EQ(m.signaux, (Noms{"reDrawing()", "mourant()"}));
}

TEST_F(Fenetre, IsBuiltWithItsButtonsFrameControlAndTimer)
{
    EXPECT_EQ(fenetre.geometry(), QRect(100, 100, 500, 355));
    EXPECT_EQ(fenetre.windowTitle(), "Tessara");
    struct Bouton {
        const char* nom;
        QString texte;
    } boutons[] = {
        {"continu", "&Continu"},
        {"photo", "&Photo"},
        {"step", QString::fromUtf8("P&as à pas")},
        {"genome", "&Genome"},
        {"quit", "&Quit"},
    };
    for (const Bouton& b : boutons) {
        QPushButton* p = bouton(b.nom);
        ASSERT_NE(p, nullptr) << b.nom;
        EXPECT_EQ(p->text(), b.texte) << b.nom;
        EXPECT_EQ(p->font().family(), "Arial") << b.nom;
        EXPECT_EQ(p->font().pointSize(), 10) << b.nom;
        EXPECT_EQ(p->font().weight(), QFont::Bold) << b.nom;
        EXPECT_FALSE(p->font().italic()) << b.nom;
    }
    // The mnemonic is the letter after the ampersand: in P&as it is a, hence Alt+A.
    EXPECT_EQ(bouton("step")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_A));

    auto* cadre = fenetre.findChild<QFrame*>("cannonFrame");
    ASSERT_NE(cadre, nullptr);
    EXPECT_EQ(cadre->frameStyle(), 0x33);
    EXPECT_EQ(fenetre.panneau->parentWidget(), cadre);
    EXPECT_EQ(fenetre.panneau->objectName(), "cannonField");
    EXPECT_EQ(fenetre.reglage->objectName(), "periode");
    EXPECT_EQ(fenetre.boucle->objectName(), "boucle controle");

    QList<QKeySequence> touches;
    // Direct children only, so shortcuts owned by inner widgets do not enter the list, whose order
    // is compared as well.
    for (QShortcut* s : fenetre.findChildren<QShortcut*>(Qt::FindDirectChildrenOnly))
        touches.push_back(s->key());
    EXPECT_EQ(touches, (QList<QKeySequence>{Qt::Key_G, Qt::Key_P, Qt::Key_C, Qt::Key_Space, Qt::Key_Escape, Qt::Key_Q,
                                            QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_S)}));

    // The control shows 25 but announced the value of its position, 20.
    EXPECT_EQ(fenetre.reglage->valeur_affichee(), 25);
    EXPECT_EQ(fenetre.periode, 20);
    EXPECT_EQ(fenetre.mode, 0);
    EXPECT_EQ(fenetre.en_marche, 0);
    EXPECT_FALSE(fenetre.boucle->isActive());
    EXPECT_EQ(fenetre.fenetre_genomes, nullptr);

    fenetre.stepwise();
    EXPECT_EQ(fenetre.periode, 1);
    // Leaving step mode takes the period from the number displayed, 25, and not from the 20
    // announced at construction. Moving the slider afterwards does announce: position 20 gives
    // 100.
    fenetre.continuous();
    EXPECT_EQ(fenetre.periode, 25);
    fenetre.reglage->slider->setValue(20);
    EXPECT_EQ(fenetre.periode, 100);
}

TEST_F(Fenetre, LanceBoucleStartsPausedOrContinuousAndReturnsWhenTheLoopEnds)
{
    GameBoard* principale = fenetre_principale();
    // lance_boucle takes no window argument and works on the installed main window, so the
    // fixture's one has to stand there during the test.
    installe_fenetre_principale(&fenetre);
    int mode_vu = 0, periode_vue = 0;
    // Queued now but run inside the loop that lance_boucle starts, which is the one moment when
    // the state it sets up can be observed before it returns.
    QTimer::singleShot(0, [&] {
        mode_vu = fenetre.mode;
        periode_vue = fenetre.periode;
        QCoreApplication::quit();
    });
    EXPECT_EQ(lance_boucle(0), 1);
    EXPECT_TRUE(etape.modes.empty());
    EXPECT_EQ(mode_vu, 2);
    EXPECT_EQ(periode_vue, 1);
    EXPECT_FALSE(fenetre.boucle->isActive());

    // Ends the loop from within a step. Returning the mode unchanged keeps the run continuous
    // until then.
    etape.reponse = [this](int mode) {
        if (etape.modes.size() == 3)
            QCoreApplication::quit();
        return mode;
    };
    EXPECT_EQ(lance_boucle(1), 1);
    EXPECT_TRUE(tous(0, 1));
    EXPECT_GE(etape.modes.size(), 3u);
    EXPECT_EQ(fenetre.mode, 1);
    // The run's end comes next: no step after the loop.
    EXPECT_FALSE(fenetre.boucle->isActive());
    // Events are processed once more after the loop has returned; a timer left running would add
    // steps to this count.
    const std::size_t fin = etape.modes.size();
    laisse_tourner();
    EXPECT_EQ(etape.modes.size(), fin);
    installe_fenetre_principale(principale);
}

TEST_F(Fenetre, WhilePausedEachStepCommandRunsExactlyOneStep)
{
    en_pause();
    // Pausing must not order a step by itself, so nothing is recorded even after events have run.
    laisse_tourner();
    EXPECT_TRUE(etape.modes.empty());

    QTest::keyClick(&fenetre, Qt::Key_Space);
    laisse_tourner();
    // The step is ordered as mode 0, and the window is back in its paused mode 2 once it is done.
    EXPECT_EQ(etape.modes, (std::vector<int>{0}));
    EXPECT_EQ(fenetre.mode, 2);
    EXPECT_FALSE(fenetre.boucle->isActive());

    bouton("step")->click();
    laisse_tourner();
    // The button's Alt+A animates a click, which lands a moment later.
    QTest::keyClick(&fenetre, Qt::Key_A, Qt::AltModifier);
    // Waits for the third step instead of a fixed delay; the next processing of events would then
    // reveal a fourth.
    EXPECT_TRUE(QTest::qWaitFor([this] { return etape.modes.size() == 3; }));
    laisse_tourner();
    EXPECT_EQ(etape.modes, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(fenetre.mode, 2);
    EXPECT_EQ(fenetre.periode, 1);
}

TEST_F(Fenetre, TheStepCommandDuringAContinuousRunStopsItAfterOneMoreStep)
{
    en_pause();
    QTest::keyClick(&fenetre, Qt::Key_C);
    laisse_tourner();
    EXPECT_TRUE(tous(0, 1));
    // How many steps run depends on the timer, so only a minimum is required.
    EXPECT_GE(etape.modes.size(), 2u);
    EXPECT_EQ(fenetre.en_marche, 1);
    EXPECT_EQ(fenetre.periode, 25);

    const std::size_t avant = etape.modes.size();
    QTest::keyClick(&fenetre, Qt::Key_Space);
    laisse_tourner();
    // Exactly one entry: the order replaces the next continuous step, and no further step in mode
    // 1 follows it.
    EXPECT_EQ(depuis(avant), (std::vector<int>{0}));
    EXPECT_EQ(fenetre.mode, 2);
    EXPECT_EQ(fenetre.en_marche, 0);
    EXPECT_FALSE(fenetre.boucle->isActive());
}

TEST_F(Fenetre, PhotoDuringAContinuousRunStopsItAndOrdersOnePhotographOnly)
{
    en_pause();
    bouton("continu")->click();
    laisse_tourner();
    ASSERT_TRUE(tous(0, 1));

    const std::size_t avant = etape.modes.size();
    QTest::keyClick(&fenetre, Qt::Key_P);
    laisse_tourner();
    // The photograph takes the place of the next step and stops the run. A second one, ordered
    // from the pause, adds just one more 3.
    EXPECT_EQ(depuis(avant), (std::vector<int>{3}));
    EXPECT_EQ(fenetre.mode, 2);
    EXPECT_EQ(fenetre.en_marche, 0);

    bouton("photo")->click();
    laisse_tourner();
    EXPECT_EQ(depuis(avant), (std::vector<int>{3, 3}));
}

TEST_F(Fenetre, GenomeOpensTheWindowOnceThenOnlyRaisesIt)
{
    en_pause();
    QTest::keyClick(&fenetre, Qt::Key_G);
    laisse_tourner();
    EXPECT_EQ(ouvertures, 1);
    ASSERT_NE(fenetre.fenetre_genomes, nullptr);
    EXPECT_EQ(fenetre.fenetre_genomes->pos(), fenetre.pos() + QPoint(550, 10));
    EXPECT_EQ(fenetre.premiere_photo, 1);
    // Opening the window from the pause orders one photograph, so that it has a picture to show.
    EXPECT_EQ(etape.modes, (std::vector<int>{3}));

    // The genome window may have taken the focus, and the C key has to reach the main window.
    ASSERT_TRUE(active(fenetre));
    QTest::keyClick(&fenetre, Qt::Key_C);
    laisse_tourner();
    const std::size_t avant = etape.modes.size();
    bouton("genome")->click();
    laisse_tourner();
    EXPECT_EQ(ouvertures, 1);
    EXPECT_TRUE(tous(avant, 1)); // the run goes on, no photograph
    EXPECT_EQ(fenetre.en_marche, 1);
}

TEST_F(Fenetre, TheGenomeWindowsOwnQuitKeysCloseOnlyIt)
{
    en_pause();
    for (QKeySequence touche : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_Q)}) {
        ASSERT_TRUE(active(fenetre));
        fenetre.genomes();
        laisse_tourner();
        ASSERT_NE(fenetre.fenetre_genomes, nullptr);
        // A QPointer turns null when its widget is deleted, which lets the test look at the window
        // after the key without touching freed memory.
        QPointer<QWidget> genomes = fenetre.fenetre_genomes;
        ASSERT_TRUE(active(*genomes));
        QTest::keySequence(genomes, touche);
        // Closing leaves the deletion to the event loop, so it must be carried out before the
        // pointers are checked.
        supprime_differes();
        EXPECT_TRUE(genomes.isNull()) << touche.toString().toStdString();
        EXPECT_EQ(fenetre.fenetre_genomes, nullptr);
        EXPECT_TRUE(fenetre.isVisible());
        EXPECT_EQ(fenetre.mode, 2);
    }
    EXPECT_EQ(ouvertures, 3); // a new window each time
}

TEST_F(Fenetre, GenomesFinForgetsTheWindowAndSaysSoOnStandardError)
{
    fenetre.genomes();
    ASSERT_NE(fenetre.fenetre_genomes, nullptr);
    // genomes_fin drops the window's pointer without deleting the widget, so the test keeps its
    // own to delete it at the end.
    QWidget* genomes = fenetre.fenetre_genomes;
    ::testing::internal::CaptureStderr();
    fenetre.genomes_fin();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "genomes-fin appele");
    EXPECT_EQ(fenetre.fenetre_genomes, nullptr);
    delete genomes;
}

TEST_F(Fenetre, AfterTheStepFunctionReportsTheEndOnlyPhotoStillOrdersSomething)
{
    // Answers -1, the end, to every order but a photograph, which gets 0.
    etape.reponse = [](int mode) { return mode == 3 ? 0 : -1; };
    en_pause();
    bouton("continu")->click();
    laisse_tourner();
    EXPECT_EQ(etape.modes, (std::vector<int>{1}));
    EXPECT_EQ(fenetre.mode, -1);
    EXPECT_EQ(fenetre.en_marche, 0);

    // Both the buttons and the keys are tried: in mode -1 neither way may call the step function
    // or change the mode.
    bouton("continu")->click();
    bouton("step")->click();
    QTest::keyClick(&fenetre, Qt::Key_C);
    QTest::keyClick(&fenetre, Qt::Key_Space);
    laisse_tourner();
    EXPECT_EQ(etape.modes, (std::vector<int>{1}));
    EXPECT_EQ(fenetre.mode, -1);

    bouton("photo")->click();
    laisse_tourner();
    EXPECT_EQ(etape.modes, (std::vector<int>{1, 3}));
    EXPECT_EQ(fenetre.mode, 2); // the answer 0 leaves the window paused
}

TEST_F(Fenetre, AnAnswerOfTwoKeepsARunningTimerFiring)
{
    // The answer becomes the mode of the next step. The run therefore begins with 1 and goes on
    // with 2, until a single step is answered by 0.
    etape.reponse = [](int mode) { return mode == 0 ? 0 : 2; };
    en_pause();
    QTest::keyClick(&fenetre, Qt::Key_C);
    laisse_tourner();
    ASSERT_GE(etape.modes.size(), 3u);
    EXPECT_EQ(etape.modes[0], 1);
    EXPECT_TRUE(tous(1, 2));
    EXPECT_EQ(fenetre.mode, 2);
    // Mode 2 is also the paused mode, so the mode alone cannot tell the two apart; en_marche and
    // the timer show that this run continues.
    EXPECT_EQ(fenetre.en_marche, 1);
    EXPECT_TRUE(fenetre.boucle->isActive());

    const std::size_t avant = etape.modes.size();
    QTest::keyClick(&fenetre, Qt::Key_Space);
    laisse_tourner();
    EXPECT_EQ(depuis(avant), (std::vector<int>{0}));
    EXPECT_FALSE(fenetre.boucle->isActive());
}

TEST_F(Fenetre, AtTheYearLimitTheTimerStopsAndTheKeysActAsBefore)
{
    // 2 on the way (convergence) keeps running; 2 at the year limit stops the
    // timer so that a finished run costs nothing while it waits.
    int restants = 4;
    // Counts down the steps, photographs excepted. From 4, the continuous run records 1, 2, 2, 2;
    // the fourth step brings restants to 0, and the end condition then stops the timer. It stays
    // at 0 afterwards, so the condition remains true for the later commands.
    etape.reponse = [&](int mode) {
        if (mode == 3)
            return 0;
        if (restants > 0)
            --restants;
        return mode == 0 ? 0 : 2;
    };
    fenetre.branche_fin([&] { return restants == 0; });
    en_pause();
    QTest::keyClick(&fenetre, Qt::Key_C);
    laisse_tourner(50);
    EXPECT_EQ(etape.modes, (std::vector<int>{1, 2, 2, 2}));
    EXPECT_EQ(fenetre.mode, 2);
    EXPECT_EQ(fenetre.en_marche, 0);
    EXPECT_FALSE(fenetre.boucle->isActive());

    // C asks once, hears 2 at the limit, and stops again.
    QTest::keyClick(&fenetre, Qt::Key_C);
    laisse_tourner(50);
    // The first four entries belong to the run above. C adds a single 1, because its answer of 2
    // now meets the end condition.
    EXPECT_EQ(depuis(4), (std::vector<int>{1}));
    EXPECT_FALSE(fenetre.boucle->isActive());

    // Space still steps once, and Photo still orders a photograph.
    QTest::keyClick(&fenetre, Qt::Key_Space);
    laisse_tourner();
    bouton("photo")->click();
    laisse_tourner();
    // Index 5 skips those four and the one from C.
    EXPECT_EQ(depuis(5), (std::vector<int>{0, 3}));
    EXPECT_FALSE(fenetre.boucle->isActive());
}

TEST_F(Fenetre, QuitCommandsAndClosingTheWindowEndTheEventLoop)
{
    const std::vector<std::pair<const char*, std::function<void()>>> commandes = {
        {"Escape", [this] { QTest::keyClick(&fenetre, Qt::Key_Escape); }},
        {"Q", [this] { QTest::keyClick(&fenetre, Qt::Key_Q); }},
        {"Ctrl+Q", [this] { QTest::keyClick(&fenetre, Qt::Key_Q, Qt::ControlModifier); }},
        {"Quit", [this] { bouton("quit")->click(); }},
        // The main window ends the application even with the genome window open.
        {"fermeture", [this] {
             // The genome window is still open when the main one closes, so the loop cannot be
             // ending merely because the last window has gone.
             fenetre.genomes();
             fenetre.close();
         }},
    };
    for (const auto& [nom, commande] : commandes) {
        ASSERT_TRUE(active(fenetre));
        QTimer garde; // only against a hang: never reached when the command works
        garde.setSingleShot(true);
        // Code 99 makes a hang fail the check for 0 instead of blocking the tests. The timer
        // belongs to one pass, so it cannot fire during the next.
        QObject::connect(&garde, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        garde.start(20000);
        // The command has to run inside exec: a quit requested before the loop starts would have
        // no effect on it.
        QTimer::singleShot(0, commande);
        EXPECT_EQ(QApplication::exec(), 0) << nom;
    }
}

TEST_F(Fenetre, AjoutePointIgnoresCurveNumbersOutsideZeroToSeven)
{
    // The drawing is painted once before the copy is taken, so that a later difference comes from
    // the points and not from the first paint.
    image_de(fenetre.panneau[0]); // a first paint
    const QImage avant = fenetre.panneau->dessin().toImage();
    for (int c : {-1, 8, 100})
        EXPECT_EQ(fenetre.ajoute_point(c, 10, 90), 0) << c;
    EXPECT_EQ(fenetre.panneau->dessin().toImage(), avant);
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(fenetre.ajoute_point(c, 10, 90), 1);
        // The point present from the start plus the new one, which is therefore at index 1.
        EXPECT_EQ(fenetre.courbes[c]->nombre_points(), 2);
        EXPECT_EQ(fenetre.courbes[c]->point(1).y, 90);
    }
    EXPECT_NE(fenetre.panneau->dessin().toImage(), avant);
}
