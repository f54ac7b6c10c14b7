#pragma once
// The 8-bit BMP layout of genome pictures: a fixed header and palette of
// 1078 bytes (taken from a 1 by 1 template picture) followed by the rows,
// each padded to a multiple of 4 bytes.

class Sauvegarde;

constexpr int TAILLE_ENTETE_BMP = 1078;

// Byte `i` (0 to 1081) of the template picture.
int octet_modele_bmp(int i);

// Writes the header and palette of a picture of `hauteur` rows of `largeur`
// pixels to the open file of `s`: the template with its file size, width,
// height and image size fields replaced.
void ecrit_entete_bmp(Sauvegarde& s, int largeur, int hauteur);
