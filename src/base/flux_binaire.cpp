// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/flux_binaire.h"

#include <cstring>
#include <utility>

#include "base/erreur.h"

namespace tessara::noyau {

// Writes and reads back values with their byte order fixed by shifts, whatever the machine's own.
// Each `Ecriture` method appends to one text; the `Lecture` method of the same name must be called
// in the same order, since no type mark is stored. Reads pass through `prend`, which alone moves
// the position, and a refusal goes to `illisible`, which does not return.
const char* const MESSAGE_REPRISE_ILLISIBLE = "point de reprise illisible";

// Passing an earlier result as `depart` continues it over the next piece, as if both were one
// text; empty input returns `depart`.
std::uint64_t empreinte(std::string_view octets, std::uint64_t depart)
{
    std::uint64_t h = depart;
    for (char c : octets) {
        // Without the cast, a signed `char` above 0x7F would also flip the high bits of `h`.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h;
}

void Ecriture::u32(std::uint32_t v)
{
    char o[4];
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        o[i] = static_cast<char>(v >> (8 * i));
    texte_.append(o, 4);
}

void Ecriture::u64(std::uint64_t v)
{
    char o[8];
    for (int i = 0; i < 8; ++i)
        o[i] = static_cast<char>(v >> (8 * i));
    texte_.append(o, 8);
}

// The 8 bytes must already be in the text, for example from an earlier `u64(0)`; the text does not
// grow here.
void Ecriture::remplace_u64(std::size_t position, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        texte_[position + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

void Ecriture::f32(float v)
{
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    u32(u);
}

void Ecriture::f64(double v)
{
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    u64(u);
}

void Ecriture::chaine(std::string_view s)
{
    u64(s.size());
    texte_.append(s);
}

void Ecriture::octets(const void* source, std::size_t n) { texte_.append(static_cast<const char*>(source), n); }

void Lecture::illisible(const std::string& pourquoi) const
{
    erreur(MESSAGE_REPRISE_ILLISIBLE, (quoi_ + ": " + pourquoi).c_str());
}

const char* Lecture::prend(std::size_t n)
{
    // Compared with what is left rather than as `position_ + n`, which could wrap for a huge `n`.
    // The position thus never passes the end, and `reste` cannot underflow.
    if (n > reste())
        illisible("coupe (" + std::to_string(texte_.size()) + " octets)");
    const char* p = texte_.data() + position_;
    position_ += n;
    return p;
}

std::uint8_t Lecture::u8() { return static_cast<std::uint8_t>(*prend(1)); }

std::uint32_t Lecture::u32()
{
    const char* p = prend(4);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

std::uint64_t Lecture::u64()
{
    const char* p = prend(8);
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

float Lecture::f32()
{
    const std::uint32_t u = u32();
    float v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

double Lecture::f64()
{
    const std::uint64_t u = u64();
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

std::string Lecture::chaine()
{
    const std::uint64_t n = u64();
    // Checked on 64 bits, before the length is narrowed to `size_t`.
    if (n > reste())
        illisible("une chaine de " + std::to_string(n) + " octets depasse la fin");
    const char* p = prend(static_cast<std::size_t>(n));
    return std::string(p, static_cast<std::size_t>(n));
}

void Lecture::octets(void* destination, std::size_t n) { std::memcpy(destination, prend(n), n); }

std::int64_t Lecture::nombre(std::size_t octets_min)
{
    const std::int64_t n = i64();
    // Dividing avoids the overflow of `n * octets_min`: with 20 bytes left and 8 per element, 20 /
    // 8 allows 2 and refuses 3. A zero `octets_min` leaves only the sign check.
    if (n < 0 || (octets_min > 0 && static_cast<std::uint64_t>(n) > reste() / octets_min))
        illisible("un nombre de " + std::to_string(n) + " elements ne tient pas dans le fichier");
    return n;
}

std::int32_t Lecture::entre(std::int32_t min, std::int32_t max, const char* quoi)
{
    const std::int32_t v = i32();
    if (v < min || v > max)
        illisible(std::string(quoi) + " " + std::to_string(v) + " hors de " + std::to_string(min) + ".." +
                  std::to_string(max));
    return v;
}

} // namespace tessara::noyau
