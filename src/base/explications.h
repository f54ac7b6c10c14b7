// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a fatal message means to the person who ran the program: one line on
// what went wrong and what to change, printed on stderr beside the message.

#include <string>

namespace tessara::noyau {

// The explanation of `message` (exact bytes, as passed to `erreur`), or an
// empty text when the message says enough by itself.
std::string explication(const std::string& message);

// `texte` made readable on a UTF-8 terminal: the byte 0x85 of the run log
// messages becomes "à", other bytes that are not printable ASCII become "?".
std::string en_utf8(const std::string& texte);

} // namespace tessara::noyau
