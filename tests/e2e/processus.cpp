// SPDX-License-Identifier: GPL-3.0-or-later
#include "processus.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs a program in a child process whose two output streams go into pipes, which the parent
// drains together until both close or the time limit passes. It then reaps the child and turns its
// wait status into one number. Environment changes are made after the fork, so the caller's own
// environment stays as it was.
extern char** environ;

Resultat execute(const std::vector<std::string>& arguments, const Environnement& env, int delai_secondes)
{
    int sortie[2], erreurs[2];
    if (::pipe(sortie) != 0)
        return {};
    if (::pipe(erreurs) != 0) {
        ::close(sortie[0]);
        ::close(sortie[1]);
        return {};
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(sortie[1], 1);
        ::dup2(erreurs[1], 2);
        for (int fd : {sortie[0], sortie[1], erreurs[0], erreurs[1]})
            ::close(fd);
        // Removals come first, so a name in both lists ends up set.
        for (const auto& nom : env.retire)
            ::unsetenv(nom.c_str());
        for (const auto& [nom, valeur] : env.fixe)
            ::setenv(nom.c_str(), valeur.c_str(), 1);
        std::vector<char*> argv;
        for (const auto& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    ::close(sortie[1]);
    ::close(erreurs[1]);
    Resultat r;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(delai_secondes);
    char tampon[4096];
    pollfd p[2] = {{sortie[0], POLLIN, 0}, {erreurs[0], POLLIN, 0}};
    std::string* textes[2] = {&r.sortie, &r.erreurs};
    int ouverts = 2;
    while (ouverts > 0) {
        // Waiting on both pipes keeps the child from blocking on a full one while the parent reads
        // the other. The 100 ms timeout lets the deadline be checked even when the child is
        // silent.
        if (::poll(p, 2, 100) > 0) {
            for (int k = 0; k < 2; ++k) {
                if (p[k].fd < 0 || !(p[k].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                ssize_t lus = ::read(p[k].fd, tampon, sizeof tampon);
                if (lus > 0) {
                    textes[k]->append(tampon, static_cast<std::size_t>(lus));
                } else {
                    ::close(p[k].fd);
                    // poll ignores a negative descriptor, and the closing loop after the wait
                    // skips it.
                    p[k].fd = -1;
                    --ouverts;
                }
            }
        }
        if (std::chrono::steady_clock::now() > limite) {
            ::kill(pid, SIGKILL);
            break;
        }
    }
    for (const pollfd& q : p)
        if (q.fd >= 0)
            ::close(q.fd);
    int statut = 0;
    ::waitpid(pid, &statut, 0);
    // An exit code of 3 stays 3, while death by the SIGKILL sent at the deadline gives 128 + 9 =
    // 137.
    r.statut = WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
    return r;
}

std::string copie_exemple(const std::string& nom)
{
    // Without the overwrite option, copying the same example twice would throw.
    std::filesystem::copy_file(std::filesystem::path(TESSARA_EXAMPLES) / nom, nom,
                               std::filesystem::copy_options::overwrite_existing);
    return nom;
}
