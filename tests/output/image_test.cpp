// SPDX-License-Identifier: GPL-3.0-or-later
// Genome pictures: BMP files when headless, the genome window otherwise.
#include "output/bmp.h"
#include "output/fichier_periodique.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "output/lien_fenetre.h"
#include "support/dossier_temporaire.h"
#include "support/fichiers.h"

using namespace tessara::noyau;

namespace {

// Reads four bytes of f from i, lowest first, whatever the machine's own byte order; i + 3 must be
// inside f. Bytes 54, 4, 0, 0 give 54 + 4 * 256 = 1078.
std::uint32_t mot32(const std::string& f, std::size_t i)
{
    // The step through unsigned char matters where char is signed: a byte of 128 or more would
    // otherwise spread its sign over the upper bits.
    auto o = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(f[i + k])); };
    return o(0) | o(1) << 8 | o(2) << 16 | o(3) << 24;
}

std::uint32_t mot16(const std::string& f, std::size_t i)
{
    return static_cast<unsigned char>(f[i]) | static_cast<unsigned char>(f[i + 1]) << 8;
}

struct Couleur {
    int rouge, vert, bleu;
    bool operator==(const Couleur&) const = default;
};

// The fixed palette, entry by entry.
Couleur palette(int i)
{
    static const Couleur debut[10] = {{0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240}};
    static const Couleur fin[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    if (i < 10)
        return debut[i];
    if (i >= 246)
        return fin[i - 246];
    // Entries 10 to 245 are computed: red steps fastest, then green, then blue. Entry 10 is (64,
    // 32, 0), entry 245 is (160, 192, 192).
    return {32 * (i % 8), 32 * ((i / 8) % 8), 64 * (i / 64)};
}

// Row r of a test picture: bit k set when (k + r) % 3 == 0.
std::vector<unsigned char> rangee(int largeur, int r)
{
    std::vector<unsigned char> v(largeur);
    // Set positions hold values from 1 to 5, not just 1, so a writer that tests for exactly 1
    // fails. For r = 0, positions 0, 3 and 6 hold 1, 4 and 2.
    for (int k = 0; k < largeur; ++k)
        v[k] = (k + r) % 3 == 0 ? static_cast<unsigned char>(1 + k % 5) : 0;
    return v;
}

// Sends a whole picture through s, rows included, whether or not one is due; dropping the calls is
// then up to s. The temporary row lives until ligne_image returns, so its pointer is valid only
// during that call.
void photographie(Sauvegarde& s, int largeur, int hauteur)
{
    s.debut_image(largeur, hauteur);
    for (int r = 0; r < hauteur; ++r)
        s.ligne_image(rangee(largeur, r).data(), largeur);
    s.fin_image();
}

// Window that writes each picture call down as text, so that a test can compare the whole
// sequence, order included.
struct FenetrePhoto : FenetreTrace {
    std::vector<std::string> appels;
    int periode() const override { return 1; }
    void fixe_periode(int) override {}
    int ajoute_point(int, int, int) override { return 1; }
    void debut_photo(int l, int h) override
    {
        appels.push_back("debut " + std::to_string(l) + " " + std::to_string(h));
    }
    void ligne_photo(const unsigned char* ligne, int n) override
    {
        // A null row is accepted only with n equal to 0, because the loop below reads n values. It
        // gives "ligne 0 nulle", the call that closes a picture.
        std::string a = "ligne " + std::to_string(n) + (ligne ? " " : " nulle");
        for (int i = 0; i < n; ++i)
            a += ligne[i] ? '1' : '0';
        appels.push_back(a);
    }
    int lance_boucle(int) override { return 1; }
};

} // namespace

using Image = TestDansDossier;

TEST_F(Image, BmpLayoutHeaderPaletteRowsAndSize)
{
    struct Cas {
        int largeur, hauteur, octets_ligne;
    };
    // Rows are padded to a multiple of four: 210 gives 212, 5 gives 8, and 8 stays 8. Height 0
    // leaves header and palette alone, and 300 needs the second byte of the height field.
    const Cas cas[] = {{210, 3, 212}, {8, 2, 8}, {210, 0, 212}, {210, 300, 212}, {5, 1, 8}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::to_string(c.largeur) + " x " + std::to_string(c.hauteur));
        Sauvegarde s;
        photographie(s, c.largeur, c.hauteur);
        const std::string f = lit_fichier("genome.bmp");
        const std::uint32_t taille_image = c.octets_ligne * c.hauteur;
        // Fatal check, since the reads below index f without testing its length. For 210 by 3 the
        // size is 1078 + 636 = 1714. Each case also has to replace the longer or shorter file of
        // the one before.
        ASSERT_EQ(f.size(), 1078u + taille_image);
        EXPECT_EQ(f.substr(0, 2), "BM");
        EXPECT_EQ(mot32(f, 2), 1078u + taille_image);
        EXPECT_EQ(mot32(f, 6), 0u);
        EXPECT_EQ(mot32(f, 10), 1078u);
        EXPECT_EQ(mot32(f, 14), 40u);
        EXPECT_EQ(mot32(f, 18), static_cast<std::uint32_t>(c.largeur));
        EXPECT_EQ(mot32(f, 22), static_cast<std::uint32_t>(c.hauteur));
        EXPECT_EQ(mot16(f, 26), 1u);
        EXPECT_EQ(mot16(f, 28), 8u);
        EXPECT_EQ(mot32(f, 30), 0u);
        EXPECT_EQ(mot32(f, 34), taille_image);
        for (int off = 38; off < 54; off += 4)
            EXPECT_EQ(mot32(f, off), 0u) << "offset " << off;
        for (int i = 0; i < 256; ++i) {
            // The palette follows 54 header bytes, four bytes an entry in the order blue, green,
            // red, zero. 256 entries take 1024 bytes, which puts the pixels at 1078.
            const std::size_t p = 54 + 4 * i;
            Couleur lue{static_cast<unsigned char>(f[p + 2]), static_cast<unsigned char>(f[p + 1]),
                        static_cast<unsigned char>(f[p])};
            EXPECT_EQ(lue, palette(i)) << "entry " << i;
            EXPECT_EQ(f[p + 3], 0) << "entry " << i;
        }
        // Rows in the order given, set bits black (0), clear ones white (255),
        // padded with zeros.
        for (int r = 0; r < c.hauteur; ++r) {
            const std::vector<unsigned char> bits = rangee(c.largeur, r);
            std::string attendu;
            for (unsigned char b : bits)
                attendu += static_cast<char>(b ? 0 : 255);
            // For width 5, row 0 becomes 0, 255, 255, 0, 255 and then three zeros of padding.
            attendu.resize(c.octets_ligne, '\0');
            ASSERT_EQ(f.substr(1078 + r * c.octets_ligne, c.octets_ligne), attendu) << "row " << r;
        }
    }
}

TEST_F(Image, HeaderIsTheTemplateWithItsFourFieldsReplaced)
{
    Sauvegarde s;
    photographie(s, 16, 1);
    const std::string f = lit_fichier("genome.bmp");
    ASSERT_GE(f.size(), 1078u);
    for (int i = 0; i < 1078; ++i) {
        // The replaced bytes are the file size (2 to 5), width and height (18 to 25) and image
        // size (34 to 37). Every other byte before the pixels must come from the template
        // unchanged.
        const bool champ = (i >= 2 && i < 6) || (i >= 18 && i < 26) || (i >= 34 && i < 38);
        if (!champ) {
            EXPECT_EQ(static_cast<unsigned char>(f[i]), octet_modele_bmp(i)) << "byte " << i;
        }
    }
    // The template itself is a whole 1 by 1 picture.
    EXPECT_EQ(octet_modele_bmp(2) | octet_modele_bmp(3) << 8, 1082);
    // The 1082 bytes above are 1078 before the pixels plus one pixel padded to a row of four.
    EXPECT_EQ(octet_modele_bmp(18), 1);
    EXPECT_EQ(octet_modele_bmp(22), 1);
}

TEST_F(Image, APictureNotDueWritesNothingAndAForcedOneIsCompleteAndClearsTheForce)
{
    Sauvegarde s;
    s.regle_periode(5);
    // The count reaches 3, which is not a multiple of 5, so the picture that follows must leave no
    // file.
    for (int i = 0; i < 3; ++i)
        s.avance_compte();
    photographie(s, 8, 2);
    EXPECT_FALSE(existe("genome.bmp"));

    // The argument 1 forces a picture although the count is still 3; a_faire(0) below only asks,
    // and answers 0 once the force is used up.
    ASSERT_EQ(s.a_faire(1), 1);
    photographie(s, 8, 2);
    EXPECT_EQ(lit_fichier("genome.bmp").size(), 1078u + 2 * 8);
    EXPECT_EQ(s.force(), 0);
    EXPECT_EQ(s.ouvert(), 0);
    EXPECT_EQ(s.a_faire(0), 0);
}

TEST_F(Image, ANegativePeriodKeepsANumberedFilePerPicture)
{
    Sauvegarde s;
    s.regle_periode(-5);
    // compte mirrors the count inside s, and the picture comes before the advance, so files carry
    // the numbers 0, 5 and 10. The other nine rounds write nothing.
    for (int compte = 0; compte <= 11; ++compte) {
        photographie(s, 8, 1);
        s.avance_compte();
    }
    for (const char* nom : {"genome_0.bmp", "genome_5.bmp", "genome_10.bmp"})
        EXPECT_EQ(lit_fichier(nom).size(), 1078u + 8) << nom;
    EXPECT_FALSE(existe("genome_3.bmp"));
    EXPECT_FALSE(existe("genome.bmp"));

    // The plain name belongs to a positive period; this comes after the check that genome.bmp is
    // absent, as it creates that file.
    Sauvegarde positif;
    positif.regle_periode(5);
    photographie(positif, 8, 1);
    EXPECT_TRUE(existe("genome.bmp"));
}

TEST_F(Image, WithAnActiveWindowThePictureGoesToTheGenomeWindowOnly)
{
    // Declared before t and s so that it is destroyed after them, since they reach it through the
    // links made here.
    FenetrePhoto fenetre;
    Trace t;
    t.attache_fenetre(&fenetre);
    Sauvegarde s;
    s.relie(&t);
    photographie(s, 4, 2);
    s.regle_periode(2);
    s.avance_compte();
    photographie(s, 4, 2); // not due

    // Row 0 has positions 0 and 3 set, row 1 only position 2. The second picture, at count 1 with
    // period 2, adds no call at all, not even the closing one.
    EXPECT_EQ(fenetre.appels,
              (std::vector<std::string>{"debut 4 2", "ligne 4 1001", "ligne 4 0010", "ligne 0 nulle"}));
    EXPECT_FALSE(existe("genome.bmp"));
    EXPECT_EQ(s.ouvert(), 0);
}
