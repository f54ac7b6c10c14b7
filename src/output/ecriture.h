// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Checked writes: a full disk or a lost device stops the run with a fatal
// error naming the file and the system's reason, and never leaves half a
// line or an empty file behind.

#include <cstdio>
#include <string>
#include <string_view>

namespace tessara::noyau {

// The message of a failed write; the detail is "'FILE': reason".
extern const char* const MESSAGE_ECRITURE;

[[noreturn]] void echec_ecriture(const std::string& nom, int cause);

// Flushes and closes `f`; any write that failed since it was opened (the
// stream's error flag), or a failed flush or close, is fatal. With `par_lignes`
// the file is first cut back to its last whole line. `cause` is the reason
// of a failed write the caller already saw (0 when none).
void ferme_verifie(std::FILE* f, const std::string& nom, bool par_lignes = false, int cause = 0);

// Writes all of `texte` to `fd` with plain system calls (a signal handler
// may use it); false when the system refused part of it.
bool ecrit_tout(int fd, std::string_view texte);

// Cuts the file just after its last line end (to 0 without any). `fd` must
// be open for reading and writing.
void coupe_a_la_derniere_ligne(int fd);
void coupe_a_la_derniere_ligne(const std::string& nom);

// Appends `texte` to `nom` in a single write: whole or not at all (a short
// write is undone). 0 on success, -1 when the file cannot be opened, else
// the system's error number.
int ajoute_d_un_bloc(const std::string& nom, std::string_view texte);

// Whether `nom` opens for writing (created when missing, never emptied).
bool ouvrable_en_ecriture(const std::string& nom);

// Replaces `nom` by a file holding `texte`, written beside it then renamed
// over it, so that `nom` is never seen empty or cut. Same results as
// `ajoute_d_un_bloc`.
int remplace_d_un_bloc(const std::string& nom, std::string_view texte);

} // namespace tessara::noyau
