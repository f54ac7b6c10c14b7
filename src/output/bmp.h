// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 8-bit BMP layout of genome pictures: a fixed header and palette of
// 1078 bytes (taken from a 1 by 1 template picture) followed by the rows,
// each padded to a multiple of 4 bytes.

#include <array>

namespace tessara::noyau {

constexpr int TAILLE_ENTETE_BMP = 1078;

// Byte `i` (0 to 1081) of the template picture.
int octet_modele_bmp(int i);

// The header and palette of a picture of `hauteur` rows of `largeur` pixels:
// the template with its file size, width, height and image size fields
// replaced (32 bits, little-endian).
std::array<unsigned char, TAILLE_ENTETE_BMP> entete_bmp(int largeur, int hauteur);

} // namespace tessara::noyau
