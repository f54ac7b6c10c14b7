// SPDX-License-Identifier: GPL-3.0-or-later
// tessara-sweep-run: one run of an experiment, as an engine starts it.
//
//   tessara-sweep-run [--checkpoint-every N] ENGINE TESSARA EXPERIMENT_DIR runs/NNNN
//
// GNU parallel starts one per run, a Slurm array task execs one. It works in
// the run's directory alone (nothing else of the experiment is read), so its
// cost does not grow with the sweep:
//   - it holds a write lock on run.tso while the run goes on: `status` sees the
//     run as running, a second engine given the same run leaves it alone;
//   - a run whose record says it is done is left as it is;
//   - a run that left a checkpoint (run.chk: stopped by a signal, or killed
//     after writing one) goes on from it, `tessara --resume run.chk run.tso`,
//     its files kept (stdout.txt and stderr.txt appended to); unless one of
//     them is a symbolic link, which is never written through: the run is
//     then recorded failed with the reason (exit 2);
//   - otherwise the directory is emptied but for run.tso, sweep-started.json
//     written, tessara started there with an empty tessara.mem (it appends its
//     log line only to an existing file), stdout.txt and stderr.txt;
//   - with --checkpoint-every N, tessara writes run.chk every N years;
//   - SIGTERM, SIGINT, SIGHUP and SIGUSR1 reach tessara, which ends its year,
//     writes run.chk and completes its files;
//   - sweep-result.json then says how it ended: exit status or signal, wall
//     time and peak memory (of all its parts: a run taken up again adds to
//     what its earlier parts took, and counts them), host, engine, the
//     tessara program;
//   - a run done removes its checkpoint (its tables are complete; a sweep of
//     many runs would otherwise keep one per run);
//   - under Slurm, a run stopped by SIGUSR1 (the warning the job asked for
//     before its time limit) requeues its own task, by the task's name: it
//     starts again later and goes on from the checkpoint.
// The run's directory is reached from the experiment's without following a
// symbolic link, and every file is made or removed relative to it: nothing
// outside the experiment is ever touched. Exit status: tessara's (128 + the
// signal when one ended it); 0 for a run done already; 1 for a run another
// process is running; 2 when the run cannot be started.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const RUN_TSO = "run.tso";
const char* const RUN_TSD = "run.tsd";
const char* const RUN_CHK = "run.chk";
const char* const STARTED = "sweep-started.json";
const char* const RESULT = "sweep-result.json";

std::string run_name; // runs/NNNN, for messages
volatile sig_atomic_t child = 0;

[[noreturn]] void fail(const std::string& what, int error)
{
    std::fprintf(stderr, "tessara-sweep-run: %s: %s\n", what.c_str(), std::strerror(error));
    std::exit(2);
}

// A JSON string: a name that is not UTF-8 keeps its bytes as \udcXX escapes,
// which Python reads back to the same bytes (os.fsencode).
bool valid_utf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2
                                    : (c >> 4) == 14  ? 3
                                    : (c >> 3) == 30  ? 4
                                                      : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                return false;
        i += n;
    }
    return true;
}

std::string json_string(std::string_view s)
{
    const bool utf8 = valid_utf8(s);
    std::string out = "\"";
    char buffer[8];
    for (const char ch : s) {
        const unsigned char c = ch;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || (c >= 0x80 && !utf8)) {
            std::snprintf(buffer, sizeof buffer, c < 0x20 ? "\\u%04x" : "\\udc%02x", c);
            out += buffer;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

double now(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Writes a record whole or not at all: into NAME.part, then renamed.
void write_record(int dir, const char* name, const std::string& text)
{
    const std::string part = std::string(name) + ".part";
    const int fd = openat(dir, part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        fail(run_name + "/" + part + ": cannot write", errno);
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(run_name + "/" + part + ": cannot write", n < 0 ? errno : ENOSPC);
        written += static_cast<size_t>(n);
    }
    if (close(fd) != 0)
        fail(run_name + "/" + part + ": cannot write", errno);
    if (renameat(dir, part.c_str(), dir, name) != 0)
        fail(run_name + "/" + name + ": cannot write", errno);
}

// The whole of a small file of the run's directory ("" when absent).
std::string read_file(int dir, const char* name)
{
    std::string text;
    const int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

bool regular_file(int dir, const char* name)
{
    struct stat s;
    return fstatat(dir, name, &s, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(s.st_mode);
}

size_t lines(const std::string& text)
{
    size_t n = 0;
    for (const char c : text)
        n += c == '\n';
    return n;
}

// A number field of a record we wrote, or `otherwise`.
double number_field(const std::string& record, const char* name, double otherwise)
{
    const std::string key = std::string("\"") + name + "\": ";
    const size_t at = record.find(key);
    if (at == std::string::npos)
        return otherwise;
    char* end = nullptr;
    const double value = std::strtod(record.c_str() + at + key.size(), &end);
    return end == record.c_str() + at + key.size() ? otherwise : value;
}

// An integer field of a record we wrote, or `otherwise`.
long field(const std::string& record, const char* name, long otherwise)
{
    const std::string key = std::string("\"") + name + "\": ";
    const size_t at = record.find(key);
    if (at == std::string::npos)
        return otherwise;
    char* end = nullptr;
    const long value = std::strtol(record.c_str() + at + key.size(), &end, 10);
    return end == record.c_str() + at + key.size() ? otherwise : value;
}

// Done, as `tessara-sweep status` says it: exit 0 recorded, no signal, the
// curve file there and whole run log lines under its header (one per part of
// a run that was stopped and resumed: the last is the run's).
bool done_already(int dir)
{
    const std::string result = read_file(dir, RESULT);
    if (field(result, "exit_status", -1) != 0 || field(result, "signal", 0) != 0 || !regular_file(dir, RUN_TSD))
        return false;
    const std::string log = read_file(dir, "tessara.mem");
    return lines(log) >= 1 && log.back() == '\n' && lines(read_file(dir, "tessara.sgn")) == 1;
}

// Removes an entry of a directory, a directory with what it holds; a symbolic
// link is removed, never followed.
void remove_entry(int dir, const char* name)
{
    if (unlinkat(dir, name, 0) == 0 || errno == ENOENT)
        return;
    if (errno != EISDIR && errno != EPERM)
        fail(run_name + "/" + name + ": cannot remove", errno);
    const int sub = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0)
        fail(run_name + "/" + name + ": cannot remove", errno);
    DIR* d = fdopendir(sub);
    if (!d)
        fail(run_name + "/" + name + ": cannot remove", errno);
    while (const dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            remove_entry(sub, e->d_name);
    closedir(d);
    if (unlinkat(dir, name, AT_REMOVEDIR) != 0)
        fail(run_name + "/" + name + ": cannot remove", errno);
}

// Leaves only run.tso: a rerun starts from nothing.
void clean(int dir)
{
    const int copy = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = copy < 0 ? nullptr : fdopendir(copy);
    if (!d)
        fail(run_name + ": cannot list", errno);
    while (const dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 &&
            std::strcmp(e->d_name, RUN_TSO) != 0)
            remove_entry(dir, e->d_name);
    closedir(d);
}

// The first entry of the run's directory that is a symbolic link ("" when
// none): a run goes on only with files of its own, never written through a
// link to something else.
std::string first_link(int dir)
{
    const int copy = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = copy < 0 ? nullptr : fdopendir(copy);
    if (!d)
        fail(run_name + ": cannot list", errno);
    std::string link;
    while (const dirent* e = readdir(d)) {
        struct stat s;
        if (fstatat(dir, e->d_name, &s, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(s.st_mode)) {
            link = e->d_name;
            break;
        }
    }
    closedir(d);
    return link;
}

int open_output(int dir, const char* name, bool append = false)
{
    const int fd =
        openat(dir, name, O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC) | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        fail(run_name + "/" + name + ": cannot write", errno);
    return fd;
}

void forward(int signal)
{
    if (child > 0)
        kill(child, signal);
}

const int FORWARDED[] = {SIGTERM, SIGINT, SIGHUP, SIGUSR1};

// The name Slurm knows this task by: ARRAY_TASK for a task of an array (the
// array's job id alone names every task of it: one of them is the task whose
// own job id it is), else the job id. "" outside Slurm.
std::string slurm_task()
{
    const char* array = std::getenv("SLURM_ARRAY_JOB_ID");
    const char* task = std::getenv("SLURM_ARRAY_TASK_ID");
    if (array && *array && task && *task)
        return std::string(array) + "_" + task;
    const char* job = std::getenv("SLURM_JOB_ID");
    return job ? job : "";
}

// Asks Slurm to queue this task again (it was started with --requeue), this
// task alone, and says whether it did.
void requeue()
{
    const std::string task = slurm_task();
    if (task.empty()) {
        std::printf("%s: no SLURM_JOB_ID to requeue; submit again to go on from its checkpoint\n", run_name.c_str());
        return;
    }
    const char* args[] = {"scontrol", "requeue", task.c_str(), nullptr};
    pid_t pid = 0;
    int status = 0;
    std::fflush(stdout);
    const int refused = posix_spawnp(&pid, "scontrol", nullptr, nullptr, const_cast<char* const*>(args), environ);
    while (refused == 0 && waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) {
            status = 127 << 8;
            break;
        }
    if (refused == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        std::printf("%s: task %s requeued, to go on from its checkpoint\n", run_name.c_str(), task.c_str());
    else if (refused != 0)
        std::printf("%s: cannot start scontrol (%s) to requeue task %s; submit again to go on from its checkpoint\n",
                    run_name.c_str(), std::strerror(refused), task.c_str());
    else
        std::printf("%s: scontrol requeue %s failed (%s %d); submit again to go on from its checkpoint\n",
                    run_name.c_str(), task.c_str(), WIFEXITED(status) ? "exit" : "signal",
                    WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    std::string every;
    if (argc > 2 && std::strcmp(argv[1], "--checkpoint-every") == 0) {
        every = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc != 5 || (!every.empty() && (every.find_first_not_of("0123456789") != std::string::npos ||
                                         every.size() > 9 || std::atol(every.c_str()) <= 0))) {
        std::fprintf(stderr,
                     "usage: tessara-sweep-run [--checkpoint-every N] ENGINE TESSARA EXPERIMENT_DIR runs/NNNN\n");
        return 2;
    }
    const std::string engine = argv[1], tessara = argv[2], experiment = argv[3];
    run_name = argv[4];
    const std::string_view number = std::string_view(run_name).substr(run_name.rfind('/') + 1);
    if (run_name.compare(0, 5, "runs/") != 0 || number.size() + 5 != run_name.size() || number.empty() ||
        number.find_first_not_of("0123456789") != std::string_view::npos) {
        std::fprintf(stderr, "tessara-sweep-run: '%s' is not a run directory (runs/NNNN)\n", run_name.c_str());
        return 2;
    }
    const int top = open(experiment.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0)
        fail(experiment, errno);
    const int runs = openat(top, "runs", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (runs < 0)
        fail(experiment + "/runs", errno == ELOOP || errno == ENOTDIR ? ENOTDIR : errno);
    const std::string number_text(number);
    const int dir = openat(runs, number_text.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        fail(experiment + "/" + run_name, errno == ELOOP ? ENOTDIR : errno);
    run_name = experiment + "/" + run_name;

    // The lock says "running" to status and to any other engine.
    const int parameters = openat(dir, RUN_TSO, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (parameters < 0)
        fail(run_name + "/" + RUN_TSO, errno);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // A file system without locks runs the run unlocked.
    if (fcntl(parameters, F_SETLK, &lock) != 0 && (errno == EACCES || errno == EAGAIN)) {
        std::printf("%s: left to the process running it\n", run_name.c_str());
        return 1;
    }
    if (done_already(dir)) {
        std::printf("%s: done already\n", run_name.c_str());
        return 0;
    }

    char host[256] = "?";
    gethostname(host, sizeof host - 1);
    // A checkpoint left by an earlier attempt: go on from there, with the
    // files the run left, none of which may be a link (a fresh start removes
    // them all).
    const bool resume = regular_file(dir, RUN_CHK);
    double parts_before = 0, wall_before = 0, rss_before = 0;
    if (resume) {
        // The parts run so far: the last one's end record, else (it was
        // lost, killed) its start record and that part, of unknown time.
        const std::string ended = read_file(dir, RESULT);
        const std::string begun = read_file(dir, STARTED);
        const std::string& known = ended.empty() ? begun : ended;
        const std::string suffix = ended.empty() ? "_before" : "";
        wall_before = number_field(known, ("wall_seconds" + suffix).c_str(), 0);
        rss_before = number_field(known, ("max_rss_kb" + suffix).c_str(), 0);
        parts_before = number_field(known, ("parts" + suffix).c_str(), ended.empty() ? 0 : 1) +
                       (ended.empty() && !begun.empty() ? 1 : 0);
        if (const std::string link = first_link(dir); !link.empty()) {
            const std::string why = run_name + "/" + link +
                                    ": a symbolic link: a run's files are not written through links; remove it to "
                                    "go on from the checkpoint";
            char totals[160];
            std::snprintf(totals, sizeof totals, ", \"wall_seconds\": %.3f, \"parts\": %.0f, \"max_rss_kb\": %.0f",
                          wall_before, parts_before, rss_before);
            write_record(dir, RESULT,
                         "{\"engine\": " + json_string(engine) + ", \"host\": " + json_string(host) + totals +
                             ", \"tessara\": " + json_string(tessara) + ", \"exit_status\": 2, \"error\": " +
                             json_string(why) + "}\n");
            std::fprintf(stderr, "tessara-sweep-run: %s\n", why.c_str());
            return 2;
        }
        remove_entry(dir, RESULT);
    } else {
        clean(dir);
    }
    char started[64], earlier[160] = "";
    std::snprintf(started, sizeof started, "%.3f", now(CLOCK_REALTIME));
    if (resume)
        std::snprintf(earlier, sizeof earlier,
                      ", \"resumed\": true, \"parts_before\": %.0f, \"wall_seconds_before\": %.3f, "
                      "\"max_rss_kb_before\": %.0f",
                      parts_before, wall_before, rss_before);
    write_record(dir, STARTED,
                 "{\"engine\": " + json_string(engine) + ", \"host\": " + json_string(host) +
                     ", \"pid\": " + std::to_string(getpid()) + ", \"started\": " + started + earlier + "}\n");
    if (!resume)
        close(open_output(dir, "tessara.mem"));
    const int out = open_output(dir, "stdout.txt", resume);
    const int err = open_output(dir, "stderr.txt", resume);
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);

    // Signals wait until the child's id is known, and the child starts with
    // the default actions.
    sigset_t forwarded, before;
    sigemptyset(&forwarded);
    for (const int s : FORWARDED)
        sigaddset(&forwarded, s);
    sigprocmask(SIG_BLOCK, &forwarded, &before);
    struct sigaction action = {};
    action.sa_handler = forward;
    sigemptyset(&action.sa_mask);
    for (const int s : FORWARDED)
        sigaction(s, &action, nullptr);

    // Spawned (the vfork way): tessara is under way before this program has
    // to be scheduled again, which counts on a loaded machine.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addfchdir_np(&actions, dir);
    posix_spawn_file_actions_adddup2(&actions, nothing, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigdefault(&attributes, &forwarded);
    posix_spawnattr_setsigmask(&attributes, &before);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::vector<const char*> args = {tessara.c_str()};
    if (!every.empty())
        args.insert(args.end(), {"--checkpoint-every", every.c_str()});
    if (resume)
        args.insert(args.end(), {"--resume", RUN_CHK});
    args.insert(args.end(), {RUN_TSO, nullptr});
    const double start = now(CLOCK_MONOTONIC);
    pid_t pid = 0;
    const int refused =
        posix_spawn(&pid, tessara.c_str(), &actions, &attributes, const_cast<char* const*>(args.data()), environ);
    if (refused == 0)
        child = pid;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (refused != 0)
        dprintf(err, "tessara-sweep-run: cannot start %s: %s\n", tessara.c_str(), std::strerror(refused));
    close(out);
    close(err);
    close(nothing);

    int status = 127 << 8; // as a shell says a program it cannot start
    rusage usage = {};
    while (refused == 0 && wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR)
            fail(run_name + ": lost tessara", errno);
    // Its id may name another process from now on: nothing is forwarded.
    child = 0;
    const double wall = now(CLOCK_MONOTONIC) - start;

    // The times and memory of the whole run, over its parts.
    char wall_text[64], total_text[64], ended[64];
    std::snprintf(wall_text, sizeof wall_text, "%.3f", wall);
    std::snprintf(total_text, sizeof total_text, "%.3f", wall_before + wall);
    std::snprintf(ended, sizeof ended, "%.3f", now(CLOCK_REALTIME));
    const long rss = std::max(usage.ru_maxrss, static_cast<long>(rss_before));
    const bool killed = WIFSIGNALED(status);
    const int code = killed ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    std::string record = "{\"engine\": " + json_string(engine) + ", \"host\": " + json_string(host) +
                         ", \"wall_seconds\": " + total_text + ", \"parts\": " +
                         std::to_string(static_cast<long>(parts_before) + 1) + ", \"max_rss_kb\": " +
                         std::to_string(rss) + ", \"ended\": " + ended + ", \"tessara\": " + json_string(tessara) +
                         ", \"exit_status\": " + std::to_string(code);
    if (killed)
        record += ", \"signal\": " + std::to_string(WTERMSIG(status));
    write_record(dir, RESULT, record + "}\n");
    if (!killed && code == 0)
        for (const char* spent : {RUN_CHK, "run.chk.prev", "run.chk.part"})
            remove_entry(dir, spent);

    if (killed)
        std::printf("%s: tessara killed by signal %d after %s s\n", run_name.c_str(), WTERMSIG(status), wall_text);
    else
        std::printf("%s: tessara %s %d after %s s\n", run_name.c_str(), resume ? "resumed, exited" : "exited", code,
                    wall_text);
    if (engine == "slurm" && code == 128 + SIGUSR1)
        requeue();
    return code;
}
