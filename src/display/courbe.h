// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One curve of the panel: a fixed buffer of points, the segment to each new
// point drawn at once, all of them replayed when the panel is repainted.

#include <array>

class CannonField;

class Courbe {
public:
    // Stored points, the start point included; the last cell is never used.
    static constexpr int CAPACITE = 4095;

    struct Point {
        int x;
        int y;
    };

    Courbe(int indice, CannonField* panneau);

    // Stores the point and draws the segment that ends at it. A full curve
    // drops the point and draws nothing.
    void prolonge(int x, int y);
    // Redraws every segment of the curve.
    void retrace();

    int nombre_points() const { return nb_points; }
    const Point& point(int k) const { return points[k]; }

private:
    std::array<Point, CAPACITE + 1> points{};
    int indice;
    int nb_points;
    CannonField* panneau; // not owned
};
