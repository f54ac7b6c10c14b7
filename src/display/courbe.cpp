// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/courbe.h"

#include "display/cannon_field.h"

// Keeps points in arrival order and hands the panel one segment per consecutive pair, on arrival
// and on replay.
Courbe::Courbe(int indice_, CannonField* panneau_) : indice(indice_), nb_points(1), panneau(panneau_)
{
    // Every curve starts from x 0, y 50.
    points[0] = {0, 50};
}

void Courbe::prolonge(int x, int y)
{
    if (nb_points >= CAPACITE)
        return;
    points[nb_points] = {x, y};
    // Counted before drawing: trace_segment may widen an axis and emit reDrawing(), and a replay
    // then must include this point.
    ++nb_points;
    const Point& avant = points[nb_points - 2];
    panneau->trace_segment(indice, avant.x, avant.y, x, y);
}

void Courbe::retrace()
{
    for (int k = 1; k < nb_points; ++k)
        panneau->trace_segment(indice, points[k - 1].x, points[k - 1].y, points[k].x, points[k].y);
}
