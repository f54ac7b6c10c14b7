// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Binary records of fixed-width little-endian values, for the checkpoint
// file: an `Ecriture` appends to a text of bytes, a `Lecture` reads them back
// with every read checked against the end, so that a cut or damaged record
// stops with a fatal error (`MESSAGE_REPRISE_ILLISIBLE`) and never reads
// past its text.

#include <cstdint>
#include <string>
#include <string_view>

namespace tessara::noyau {

extern const char* const MESSAGE_REPRISE_ILLISIBLE;

// FNV-1a, 64 bits: the checksum of a record and the hash of a parameter text.
std::uint64_t empreinte(std::string_view octets, std::uint64_t depart = 14695981039346656037ULL);

class Ecriture {
public:
    void u8(std::uint8_t v) { texte_.push_back(static_cast<char>(v)); }
    void u32(std::uint32_t v);
    void u64(std::uint64_t v);
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }
    // Floating values by their bits, so that a value read back is the very one.
    void f32(float v);
    void f64(double v);
    // A length, then the bytes.
    void chaine(std::string_view s);
    void octets(const void* source, std::size_t n);
    // Writes `v` over the 8 bytes at `position` (a length known later).
    void remplace_u64(std::size_t position, std::uint64_t v);

    const std::string& texte() const { return texte_; }
    std::string& texte() { return texte_; }

private:
    std::string texte_;
};

class Lecture {
public:
    // `quoi` names the record in the messages ("'run.chk'").
    Lecture(std::string_view texte, std::string quoi) : texte_(texte), quoi_(std::move(quoi)) {}

    std::uint8_t u8();
    std::uint32_t u32();
    std::uint64_t u64();
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
    float f32();
    double f64();
    std::string chaine();
    void octets(void* destination, std::size_t n);
    // A count of things that each take at least `octets_min` bytes: refused
    // when it is negative or the rest of the record cannot hold it.
    std::int64_t nombre(std::size_t octets_min);
    // An integer within [min, max], refused outside.
    std::int32_t entre(std::int32_t min, std::int32_t max, const char* quoi);

    std::size_t reste() const { return texte_.size() - position_; }
    // Fatal: the record is damaged; `pourquoi` goes to the detail.
    [[noreturn]] void illisible(const std::string& pourquoi) const;

private:
    const char* prend(std::size_t n);

    std::string_view texte_;
    std::size_t position_ = 0;
    std::string quoi_;
};

} // namespace tessara::noyau
