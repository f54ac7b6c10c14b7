// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fatal error routine shared by tessara and traceur.
//
// Every error is fatal: the message and its detail are appended to
// "tessara.err", shown in a modal box when a window exists, and the process
// ends with status 1 without unwinding anything.

#include <functional>
#include <map>
#include <string>

namespace tessara::noyau {

// 1 once a fatal error has begun in the run computed on this thread; the
// yearly step reads it first so that a timer tick delivered while the error
// box is open does nothing.
extern thread_local int drapeau_erreur;

// Shows the message box. Registered by the display layer when it creates the
// main window; the core never knows about widgets. `parent` is whatever the
// caller of `erreur` handed over (the viewer passes its main window).
using PresentateurErreur = void (*)(const std::string& message, const std::string& detail, void* parent);
void enregistre_presentateur(PresentateurErreur presentateur);

// Work that must still happen when a fatal error ends the process, such as
// writing the curve lines already recorded. Hooks run once, newest first,
// after the error is logged. The returned key removes the hook again. Hooks
// belong to the run computed on this thread (see `Sauvetages`): an error
// rescues that run only.
int enregistre_sauvetage(std::function<void()> sauvetage);
void retire_sauvetage(int cle);

// A run's rescue record: its rescue hooks, its error flag and the directory
// of its "tessara.err". The fatal error routine is reached from anywhere (a
// value check of the reader, an invariant deep in a rule) and must find the
// run to rescue there: a run owns one record and installs it on the thread
// computing it for the span of each call (swapped with the thread's own).
// It is the only state of a run that a thread holds.
struct Sauvetages {
    std::map<int, std::function<void()>> hooks;
    int drapeau = 0;
    const std::string* dossier = nullptr; // null: the current directory
};
void echange_sauvetages(Sauvetages& s);

// A fatal error met while an ErreursEnExceptions lives on the thread.
struct ErreurFatale {
    std::string message;
    std::string detail;
    std::string rapport; // what the program prints on stderr
};

// While one lives on the thread, a fatal error is logged and its run rescued
// as usual, then thrown as ErreurFatale instead of ending the process: an
// embedding program gets it back at its boundary. The run it struck is left
// with its error flag set, to be freed without writing more.
class ErreursEnExceptions {
public:
    ErreursEnExceptions();
    ~ErreursEnExceptions();
    ErreursEnExceptions(const ErreursEnExceptions&) = delete;
    ErreursEnExceptions& operator=(const ErreursEnExceptions&) = delete;
};

// Whether an ErreursEnExceptions lives on this thread: the run is an
// embedding program's (Python, C++), which gives it its objects where the
// program's command line names files.
bool erreurs_en_exceptions();

// One more line for the next fatal error's stderr report, when its caller
// knows more than the message says (the file and the system's reason, the
// key and its accepted values). "tessara.err" does not receive it.
void precise_erreur(const std::string& precision);

// Ends the process at once with `statut` after the rescue hooks, without a
// message: the second stop request of a headless run.
[[noreturn]] void sauvetage_et_sortie(int statut);

// For fuzzing harnesses only: called by `erreur` instead of logging and
// ending the process. It must not return (it throws).
using FinErreur = void (*)(const std::string& message);
void remplace_fin_erreur(FinErreur fin);

// Besides "tessara.err" (bytes unchanged), the message is printed on stderr
// in UTF-8 with an explanation of what to change; stderr also says when
// "tessara.err" could not be written.
[[noreturn]] void erreur(const std::string& message, const char* detail = nullptr, void* parent = nullptr);
[[noreturn]] inline void erreur(const std::string& message, const std::string& detail, void* parent = nullptr)
{
    erreur(message, detail.c_str(), parent);
}

} // namespace tessara::noyau
