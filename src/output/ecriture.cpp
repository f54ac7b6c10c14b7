// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/ecriture.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/erreur.h"

namespace tessara::noyau {

// Offers two ways of reporting a failed write: closing a stream ends in a fatal error, while the
// whole-block functions return a cause for their caller to handle. In both, the first cause met is
// kept and later failures do not replace it. Causes come from errno, cleared beforehand so that an
// old value is not reported.
const char* const MESSAGE_ECRITURE = "erreur ecriture";

namespace {

// Callers read 0 as success, so a failure that left errno at 0 becomes EIO.
int cause_courante() { return errno ? errno : EIO; }

} // namespace

bool ecrit_tout(int fd, std::string_view texte)
{
    std::size_t fait = 0;
    while (fait < texte.size()) {
        ssize_t n = ::write(fd, texte.data() + fait, texte.size() - fait);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as a refusal; retrying it could loop forever.
        if (n <= 0)
            return false;
        fait += static_cast<std::size_t>(n);
    }
    return true;
}

void echec_ecriture(const std::string& nom, int cause)
{
    erreur(MESSAGE_ECRITURE, "'" + nom + "': " + std::strerror(cause));
}

void ferme_verifie(std::FILE* f, const std::string& nom, bool par_lignes, int cause)
{
    const bool deja = std::ferror(f) != 0;
    // errno still holds the reason of a failed write when nothing else
    // failed since; a flush that fails gives a fresh one.
    if (!cause && deja)
        cause = cause_courante();
    errno = 0;
    if (std::fflush(f) != 0 && !cause)
        cause = cause_courante();
    // Closing comes before any cut by name: bytes still buffered would otherwise reach the file
    // after it.
    if (std::fclose(f) != 0 && !cause)
        cause = cause_courante();
    if (!cause)
        return;
    if (par_lignes)
        coupe_a_la_derniere_ligne(nom);
    echec_ecriture(nom, cause);
}

void coupe_a_la_derniere_ligne(int fd)
{
    struct stat etat {};
    if (::fstat(fd, &etat) != 0)
        return;
    off_t fin = etat.st_size;
    char bloc[4096];
    while (fin > 0) {
        // Blocks are read from the end backwards: a file of 5000 bytes gives 904 to 5000, then 0
        // to 904.
        const off_t debut = fin > static_cast<off_t>(sizeof bloc) ? fin - static_cast<off_t>(sizeof bloc) : 0;
        const ssize_t n = ::pread(fd, bloc, static_cast<std::size_t>(fin - debut), debut);
        // A failed read leaves the file uncut, since its last line end is unknown.
        if (n <= 0)
            return;
        for (ssize_t k = n; k > 0; --k)
            if (bloc[k - 1] == '\n') {
                // debut + k is the offset just after the line end; a file that already stops there
                // is not touched.
                if (debut + k != etat.st_size)
                    (void)!::ftruncate(fd, debut + k);
                return;
            }
        fin = debut;
    }
    (void)!::ftruncate(fd, 0);
}

void coupe_a_la_derniere_ligne(const std::string& nom)
{
    const int fd = ::open(nom.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    coupe_a_la_derniere_ligne(fd);
    ::close(fd);
}

int ajoute_d_un_bloc(const std::string& nom, std::string_view texte)
{
    const int fd = ::open(nom.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    errno = 0;
    const ssize_t n = ::write(fd, texte.data(), texte.size());
    int cause = 0;
    if (n != static_cast<ssize_t>(texte.size())) {
        // A short write is what a full device gives before its error.
        cause = n < 0 ? cause_courante() : ENOSPC;
        if (n > 0) {
            // Undone only while ours is the last line: a run sharing the
            // file may have appended after it.
            const off_t apres = ::lseek(fd, 0, SEEK_CUR);
            struct stat etat {};
            // The append leaves the offset at the end of these bytes: 30 accepted, ending at 130,
            // are cut back to 100 only if the size is still 130.
            if (apres >= n && ::fstat(fd, &etat) == 0 && etat.st_size == apres)
                (void)!::ftruncate(fd, apres - n);
        }
    }
    if (::close(fd) != 0 && !cause)
        cause = cause_courante();
    return cause;
}

bool ouvrable_en_ecriture(const std::string& nom)
{
    const int fd = ::open(nom.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

int remplace_d_un_bloc(const std::string& nom, std::string_view texte)
{
    // The process number keeps concurrent runs apart, and staying in the same directory matters
    // because a rename cannot cross file systems.
    const std::string provisoire = nom + "." + std::to_string(::getpid()) + ".tmp";
    const int fd = ::open(provisoire.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    errno = 0;
    int cause = ecrit_tout(fd, texte) ? 0 : cause_courante();
    if (::close(fd) != 0 && !cause)
        cause = cause_courante();
    // Reached only after a complete write and close; on failure the old file stays and the
    // temporary one is removed.
    if (!cause && std::rename(provisoire.c_str(), nom.c_str()) != 0)
        cause = cause_courante();
    if (cause)
        std::remove(provisoire.c_str());
    return cause;
}

} // namespace tessara::noyau
