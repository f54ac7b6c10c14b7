#include "processus.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

Resultat execute(const std::vector<std::string>& arguments, const Environnement& env, int delai_secondes)
{
    int tube[2];
    if (::pipe(tube) != 0)
        return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(tube[1], 1);
        ::close(tube[0]);
        ::close(tube[1]);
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
    ::close(tube[1]);
    Resultat r;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(delai_secondes);
    char tampon[4096];
    while (true) {
        pollfd p{tube[0], POLLIN, 0};
        int n = ::poll(&p, 1, 100);
        if (n > 0) {
            ssize_t lus = ::read(tube[0], tampon, sizeof tampon);
            if (lus <= 0)
                break;
            r.sortie.append(tampon, static_cast<std::size_t>(lus));
        }
        if (std::chrono::steady_clock::now() > limite) {
            ::kill(pid, SIGKILL);
            break;
        }
    }
    ::close(tube[0]);
    int statut = 0;
    ::waitpid(pid, &statut, 0);
    r.statut = WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
    return r;
}

std::string copie_exemple(const std::string& nom)
{
    std::filesystem::copy_file(std::filesystem::path(TESSARA_EXAMPLES) / nom, nom,
                               std::filesystem::copy_options::overwrite_existing);
    return nom;
}
