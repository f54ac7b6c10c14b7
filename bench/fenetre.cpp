// SPDX-License-Identifier: GPL-3.0-or-later
// Times a windowed continuous run of tessara: from the C key to the moment the
// run has reached its year limit and the window's timer has stopped.
// Usage: bench_fenetre RUN.tso   (its niveau_affichage must be 5 or more)
// Prints the seconds spent computing, then the processor seconds used while
// the finished window then waits for one second.

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "display/fenetre.h"
#include "display/fenetre_simulateur.h"
#include "display/game_board.h"
#include "run/pilote.h"

using namespace tessara::noyau;

namespace {

using Horloge = std::chrono::steady_clock;

double secondes_processeur() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_fenetre RUN.tso\n");
        return 2;
    }
    QApplication application(argc, argv);
    installe_fenetre_simulateur();

    Horloge::time_point debut, fin;
    double processeur_a_la_fin = 0;
    bool fini = false;
    QTimer::singleShot(0, [&] {
        debut = Horloge::now();
        fenetre_principale()->continuous(); // what C and the Continu button do
    });
    QTimer attente;
    QObject::connect(&attente, &QTimer::timeout, [&] {
        GameBoard* fenetre = fenetre_principale();
        if (!fenetre || fenetre->mode != 2 || fenetre->boucle->isActive())
            return;
        if (!fini) {
            fini = true;
            fin = Horloge::now();
            processeur_a_la_fin = secondes_processeur();
            attente.setInterval(1000);
            return;
        }
        std::printf("%.3f %.3f\n", std::chrono::duration<double>(fin - debut).count(),
                    secondes_processeur() - processeur_a_la_fin);
        std::fflush(stdout);
        QCoreApplication::quit(); // what Q and the Quit button do
    });
    attente.start(1);

    char* arguments[] = {argv[0], argv[1], nullptr};
    tessara_main(2, arguments);
    return fini ? 0 : 1;
}
