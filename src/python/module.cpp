// SPDX-License-Identifier: GPL-3.0-or-later
// The compiled half of the Python module `tessara`: the embedding interface
// (include/tessara/tessara.h) seen from Python. The Python half
// (tessara/*.py) adds directories, names and numpy/pandas views.

#include "tessara/tessara.h"
#include "tessara/scenario.h"

#include "scenario_compile.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace py = pybind11;
namespace ts = tessara::scenario;

namespace {

// The run whose lock this thread holds (while it computes it): one of its
// Python hooks that asked that run for something would wait for it forever.
thread_local const void* run_verrouille = nullptr;

// tessara.Error, the type of a run's fatal errors in Python.
PyObject* type_erreur = nullptr;

// Raises `e` in Python as tessara.Error. str(): the readable report of
// stderr; .message and .detail: the bytes "tessara.err" receives
// (undecodable bytes kept as escapes).
void leve_erreur(const tessara::Erreur& e)
{
    auto texte = [](const std::string& s) {
        return py::reinterpret_steal<py::object>(
            PyUnicode_DecodeUTF8(s.data(), static_cast<py::ssize_t>(s.size()), "surrogateescape"));
    };
    py::object instance = py::reinterpret_borrow<py::object>(type_erreur)(texte(e.what()));
    instance.attr("message") = texte(e.message());
    instance.attr("detail") = texte(e.detail());
    PyErr_SetObject(type_erreur, instance.ptr());
}

// The run's fatal error met by a view during the hook call under way on
// this thread (raised in the hook as tessara.Error): whatever the hook does
// with it, the call then ends with it, so that the run fails with the
// core's own message and detail.
thread_local std::exception_ptr erreur_de_vue;

// A user's scenario written in Python (tessara.Scenario): its hooks are the
// methods of a Python object, called with the GIL taken for the call only
// (the run computes without it). What a hook receives is a view valid for
// that call: a view kept and used later raises instead of reading a freed
// individual. An exception raised in a hook leaves as a C++ exception whose
// text starts with the exception's line and holds the traceback: the run
// fails with it (tessara.Error), never the process. A fatal error of the run
// met by a view reaches the hook as tessara.Error, and the run fails with it
// as it is.

// Views carry the hook call they belong to: valid until it returns (a hook
// called inside another, the exchange's answer, has its own).
struct Garde {
    std::shared_ptr<bool> valide;
    void verifie() const
    {
        if (!*valide)
            throw std::runtime_error("tessara: a view is valid only during the hook call that received it");
    }
};

struct VueIndividu {
    ts::Membre v;
    Garde g;
};
struct VueMembre : VueIndividu {};
struct VueGroupe {
    ts::Groupe v;
    Garde g;
    bool modifiable;
};
struct VuePopulation {
    ts::Population v;
    Garde g;
};
struct VueRun {
    ts::Run* v;
    Garde g;
};
struct VueEchange {
    ts::Echange* v;
    Garde g;
};

class ScenarioPython : public ts::Scenario {
public:
    ScenarioPython(py::object objet, unsigned crochets, bool par_coalition) : objet_(std::move(objet))
    {
        fixe_crochets(crochets);
        partenaires_de_coalition = par_coalition;
        for (int k = 0; k < NB; ++k)
            if (crochets & (1u << k))
                methodes_[k] = objet_.attr(nom(k).c_str());
        // Its own columns: names, or (name, meaning) pairs; checked by the
        // run with the built-in ones.
        if (crochets & ts::RELEVE)
            for (py::handle c : objet_.attr("columns")) {
                if (py::isinstance<py::str>(c))
                    colonnes_.push_back({c.cast<std::string>(), ""});
                else
                    colonnes_.push_back({py::str(c[py::int_(0)]).cast<std::string>(),
                                         py::str(c[py::int_(1)]).cast<std::string>()});
            }
    }
    // Freed with the GIL taken, whichever thread ends the run.
    static void libere(ScenarioPython* s)
    {
        py::gil_scoped_acquire gil;
        delete s;
    }

    int offre(const ts::Individu& i, ts::Run& r) override
    {
        return appelle<int>(0, [&](const Garde& g) { return py::make_tuple(individu(i, g), VueRun{&r, g}); });
    }
    int reponse(const ts::Individu& i, int montant, ts::Run& r) override
    {
        return appelle<int>(1, [&](const Garde& g) { return py::make_tuple(individu(i, g), montant, VueRun{&r, g}); });
    }
    void resolution(ts::Echange& e, ts::Run& r) override
    {
        appelle<void>(2, [&](const Garde& g) { return py::make_tuple(VueEchange{&e, g}, VueRun{&r, g}); });
    }
    void debut_annee(ts::Membre& i, ts::Run& r) override
    {
        appelle<void>(3, [&](const Garde& g) { return py::make_tuple(VueMembre{{i, g}}, VueRun{&r, g}); });
    }
    void fin_annee(ts::Groupe& gr, ts::Run& r) override
    {
        appelle<void>(4, [&](const Garde& g) { return py::make_tuple(VueGroupe{gr, g, true}, VueRun{&r, g}); });
    }
    int bonus_individuel(const ts::Individu& i, ts::Run& r) override
    {
        return appelle<int>(5, [&](const Garde& g) { return py::make_tuple(individu(i, g), VueRun{&r, g}); });
    }
    int bonus_de_groupe(const ts::Groupe& gr, ts::Run& r) override
    {
        return appelle<int>(6, [&](const Garde& g) { return py::make_tuple(VueGroupe{gr, g, false}, VueRun{&r, g}); });
    }
    bool accepte(const ts::Individu& i, const ts::Individu& autre, ts::Run& r) override
    {
        return appelle<bool>(
            7, [&](const Garde& g) { return py::make_tuple(individu(i, g), individu(autre, g), VueRun{&r, g}); });
    }
    int enfants_en_plus(const ts::Individu& i, double score_moyen, ts::Run& r) override
    {
        return appelle<int>(
            8, [&](const Garde& g) { return py::make_tuple(individu(i, g), score_moyen, VueRun{&r, g}); });
    }

    int offre_a(const ts::Individu& i, const ts::Individu& partenaire, ts::Run& r) override
    {
        return appelle<int>(
            10, [&](const Garde& g) { return py::make_tuple(individu(i, g), individu(partenaire, g), VueRun{&r, g}); });
    }
    int choisit_partenaire(const ts::Individu& i, const ts::Groupe& gr, ts::Run& r) override
    {
        return appelle<int>(11, [&](const Garde& g) {
            return py::make_tuple(individu(i, g), VueGroupe{gr, g, false}, VueRun{&r, g});
        });
    }
    std::vector<ts::Colonne> colonnes() const override { return colonnes_; }
    void releve(const ts::Population& p, ts::Run& r, int* valeurs) override
    {
        const std::size_t n = colonnes_.size();
        py::gil_scoped_acquire gil;
        const Garde g{std::make_shared<bool>(true)};
        struct Fin {
            bool& valide;
            ~Fin() { valide = false; }
        } fin{*g.valide};
        try {
            py::object resultat = methodes_[9](VuePopulation{p, g}, VueRun{&r, g});
            py::object suite = py::reinterpret_steal<py::object>(PySequence_Fast(resultat.ptr(), ""));
            if (!suite) {
                PyErr_Clear();
                throw std::runtime_error("TypeError: record must return a sequence of ints, one per column, not " +
                                         std::string(py::str(py::type::of(resultat).attr("__name__"))));
            }
            const auto taille = static_cast<std::size_t>(PySequence_Fast_GET_SIZE(suite.ptr()));
            if (taille != n)
                throw std::runtime_error("ValueError: record returned " + std::to_string(taille) + " values for " +
                                         std::to_string(n) + " columns");
            for (std::size_t k = 0; k < n; ++k)
                valeurs[k] = entier(py::reinterpret_borrow<py::object>(
                                        PySequence_Fast_GET_ITEM(suite.ptr(), static_cast<Py_ssize_t>(k))),
                                    9);
        } catch (py::error_already_set& e) {
            throw std::runtime_error(texte_exception(e));
        }
    }

private:
    static constexpr int NB = 12;

    static VueIndividu individu(const ts::Individu& i, const Garde& g)
    {
        return VueIndividu{ts::Membre(i.hote(), i.run(), i.objet()), g};
    }

    template <class R, class F>
    R appelle(int k, F&& arguments)
    {
        py::gil_scoped_acquire gil;
        const Garde g{std::make_shared<bool>(true)};
        // Whatever happens, the views of this call are spent after it, and
        // a fatal error met by one of them leaves with the call. A hook
        // called inside this one (the exchange's answer) has its own; the
        // error it met comes back here through the view that called it.
        struct Fin {
            bool& valide;
            std::exception_ptr avant = std::exchange(erreur_de_vue, nullptr);
            ~Fin()
            {
                valide = false;
                if (!erreur_de_vue)
                    erreur_de_vue = avant;
            }
            void relance_erreur_de_vue()
            {
                if (erreur_de_vue)
                    std::rethrow_exception(std::exchange(erreur_de_vue, avant));
            }
        } fin{*g.valide};
        try {
            py::object resultat = methodes_[k](*arguments(g));
            fin.relance_erreur_de_vue();
            if constexpr (std::is_same_v<R, void>)
                return;
            else if constexpr (std::is_same_v<R, bool>)
                return verite(resultat);
            else
                return entier(resultat, k);
        } catch (py::error_already_set& e) {
            fin.relance_erreur_de_vue();
            throw std::runtime_error(texte_exception(e));
        }
    }

    // Python's truth of the answer (a bool, or anything with one).
    static bool verite(const py::object& o)
    {
        const int v = PyObject_IsTrue(o.ptr());
        if (v < 0)
            throw py::error_already_set();
        return v != 0;
    }

    // An int within 32 bits (an int, or what stands for one: numpy's
    // integers); anything else is the hook's error.
    static int entier(const py::object& o, int k)
    {
        py::object n;
        if (!PyBool_Check(o.ptr()) && !PyFloat_Check(o.ptr()))
            n = py::reinterpret_steal<py::object>(PyNumber_Index(o.ptr()));
        if (!n) {
            PyErr_Clear();
            throw std::runtime_error("TypeError: the hook must return an int, not " +
                                     std::string(py::str(py::type::of(o).attr("__name__"))) + " (" + nom(k) + ")");
        }
        int depasse = 0;
        const long long v = PyLong_AsLongLongAndOverflow(n.ptr(), &depasse);
        if (depasse || v < INT_MIN || v > INT_MAX)
            throw std::runtime_error("OverflowError: the hook's result does not fit in 32 bits (" + nom(k) + ")");
        return static_cast<int>(v);
    }

    static std::string nom(int k)
    {
        static const char* noms[] = {"offer", "answer", "resolve", "year_start", "year_end",
                                     "individual_bonus", "group_bonus", "accepts", "extra_children", "record",
                                     "offer_to", "choose_partner"};
        return noms[k];
    }

    // "Type: message", then the whole traceback.
    static std::string texte_exception(py::error_already_set& e)
    {
        std::string ligne = std::string(py::str(e.type().attr("__name__"))) + ": " + std::string(py::str(e.value()));
        std::string trace;
        try {
            py::object lignes = py::module_::import("traceback").attr("format_exception")(e.type(), e.value(), e.trace());
            trace = py::str("").attr("join")(lignes).cast<std::string>();
        } catch (py::error_already_set&) {
        }
        return ligne + "\n" + trace;
    }

    py::object objet_;
    py::object methodes_[NB];
    std::vector<ts::Colonne> colonnes_;
};

std::optional<tessara::ScenarioUtilisateur> scenario_de(const py::object& objet, unsigned crochets, bool par_coalition,
                                                        const std::string& nom, const std::string& module,
                                                        const std::string& version)
{
    if (objet.is_none())
        return std::nullopt;
    // A tessara.CompiledScenario: its hooks are C callbacks.
    if (py::hasattr(objet, "_tessara_compiled"))
        return tessara::ScenarioUtilisateur{tessara::python::scenario_compile(objet, crochets, par_coalition), nom,
                                            module, version};
    std::shared_ptr<ScenarioPython> s(new ScenarioPython(objet, crochets, par_coalition), &ScenarioPython::libere);
    return tessara::ScenarioUtilisateur{std::move(s), nom, module, version};
}

// How long a run computes with the GIL released before it takes it back
// for a moment: Python's signal handlers run then (Ctrl+C raises
// KeyboardInterrupt after the year being computed).
constexpr std::chrono::milliseconds TRANCHE{20};

// The GIL released for the length of one call. It is taken back outside
// any handler or destructor: a daemon thread that takes it once the
// interpreter is ending is ended by the interpreter from inside that call,
// and the unwinding must pass through here untouched.
template <class F>
auto sans_gil(F&& f)
{
    std::optional<decltype(f())> resultat;
    std::exception_ptr erreur;
    PyThreadState* etat = PyEval_SaveThread();
    try {
        resultat.emplace(f());
    } catch (...) {
        erreur = std::current_exception();
    }
    PyEval_RestoreThread(etat);
    if (erreur)
        std::rethrow_exception(erreur);
    return std::move(*resultat);
}

// SIGINT held back while a run with Python hooks computes on the main
// thread: Python runs its handlers in that thread's hooks, where
// KeyboardInterrupt would fail the run in the middle of a year. The signal
// is handed to Python between two years instead (`rend`), as a run without
// Python hooks sees it. A second one while the first is held goes to
// Python at once, as without holding: a hook that never returns can still
// be stopped (the run fails with KeyboardInterrupt). Only the main thread
// handles signals in Python, and only it swaps the handler; one left as the
// default or ignored is kept.
volatile std::sig_atomic_t sigint_retenu = 0;
struct sigaction sigint_de_python {};

extern "C" void retient_sigint(int signal)
{
    if (sigint_retenu) {
        sigint_retenu = 0;
        sigint_de_python.sa_handler(signal);
    } else {
        sigint_retenu = 1;
    }
}

class SigintRetenu {
public:
    SigintRetenu()
    {
        py::module_ threading = py::module_::import("threading");
        if (!threading.attr("main_thread")().is(threading.attr("current_thread")()))
            return;
        if (sigaction(SIGINT, nullptr, &sigint_de_python) != 0 || (sigint_de_python.sa_flags & SA_SIGINFO) ||
            sigint_de_python.sa_handler == SIG_DFL || sigint_de_python.sa_handler == SIG_IGN)
            return;
        struct sigaction retenue = sigint_de_python;
        retenue.sa_handler = retient_sigint;
        actif_ = sigaction(SIGINT, &retenue, nullptr) == 0;
    }
    // Back to Python's handler; a signal held is Python's to handle, as
    // soon as it checks (right after the call).
    ~SigintRetenu()
    {
        if (!actif_)
            return;
        sigaction(SIGINT, &sigint_de_python, nullptr);
        rend();
    }
    SigintRetenu(const SigintRetenu&) = delete;
    SigintRetenu& operator=(const SigintRetenu&) = delete;

    // Hands a signal held to Python (PyErr_CheckSignals then runs its handler).
    static void rend()
    {
        if (sigint_retenu) {
            sigint_retenu = 0;
            PyErr_SetInterrupt();
        }
    }

private:
    bool actif_ = false;
};

// A run with its lock: the GIL is released while it computes, so two Python
// threads could reach the same run; the lock lets one in at a time, and is
// never held while the GIL is waited for.
class Course {
public:
    Course(const tessara::Parametres& p, const std::string& dossier, std::optional<std::uint32_t> graine,
           const std::optional<tessara::ScenarioUtilisateur>& scenario = std::nullopt)
        : crochets_python_(scenario.has_value()), run_(p, dossier, graine, scenario)
    {
    }
    Course(tessara::Simulation run, bool crochets_python) : crochets_python_(crochets_python), run_(std::move(run)) {}

    // The run saved in the checkpoint `chemin`, continued in place ("") or
    // in `dossier`, with `changes` when given; read with the GIL released.
    static std::unique_ptr<Course> reprend(const std::string& chemin, const std::string& dossier,
                                           const std::optional<tessara::Parametres>& changes,
                                           const std::optional<tessara::ScenarioUtilisateur>& scenario = std::nullopt)
    {
        return std::make_unique<Course>(
            sans_gil(
                [&] { return tessara::Simulation::reprend(chemin, dossier, changes ? &*changes : nullptr, scenario); }),
            scenario.has_value());
    }

    // Runs `f` on the run, the GIL released while it waits and works.
    template <class F>
    auto avec_verrou(F&& f)
    {
        if (run_verrouille == this)
            throw std::runtime_error("a scenario's hook cannot use the Simulation that calls it");
        return sans_gil([&] {
            std::lock_guard verrou(mutex_);
            struct Tenu {
                const void* avant = run_verrouille;
                ~Tenu() { run_verrouille = avant; }
            } tenu;
            run_verrouille = this;
            return f();
        });
    }

    // Up to `annees` years, in slices of about TRANCHE: between two, the
    // GIL is taken to let Python handle its signals (an exception raised by
    // a handler leaves here, the run stopped after a whole year and usable),
    // and the call ends when `termine` was asked meanwhile. With Python
    // hooks, Ctrl+C waits for that moment too (SigintRetenu).
    int avance(long long annees)
    {
        std::optional<SigintRetenu> retenu;
        if (crochets_python_) {
            retenu.emplace();
            // A signal that came before it was held: handled now, before any hook.
            if (PyErr_CheckSignals() != 0)
                throw py::error_already_set();
        }
        long long faites = 0;
        while (true) {
            const tessara::Etat e = avec_verrou([&] {
                const auto limite = std::chrono::steady_clock::now() + TRANCHE;
                tessara::Etat etat = run_.etat();
                // A failed run computes nothing more: the interface says so.
                if (etat == tessara::Etat::erreur)
                    return run_.avance(0);
                // Nor does a closed one: asking it is a mistake, said aloud.
                if (etat == tessara::Etat::terminee)
                    throw tessara::Erreur("simulation terminee",
                                          "close() a complete ses fichiers : elle ne calcule plus d'annee", "");
                while (faites < annees && etat == tessara::Etat::en_cours && !arret_ &&
                       std::chrono::steady_clock::now() < limite) {
                    etat = run_.avance(1);
                    ++faites;
                }
                return etat;
            });
            if (faites >= annees || e != tessara::Etat::en_cours || arret_)
                return static_cast<int>(e);
            SigintRetenu::rend();
            if (PyErr_CheckSignals() != 0)
                throw py::error_already_set();
        }
    }
    int jusqua_la_fin() { return avance(LLONG_MAX); }

    // Completes the files; a computation going on in another thread stops
    // after its current year first (the interpreter's exit closes the runs
    // left open, a daemon thread may be computing one).
    void termine()
    {
        arret_ = true;
        avec_verrou([&] {
            run_.termine();
            return 0;
        });
    }

    // At the end of the Python object's life (collected, or the interpreter
    // ending): stops a computation going on in another thread after its
    // current year, then completes the files unless the run failed. A fatal
    // error while completing them is in "tessara.err" already.
    void ferme()
    {
        arret_ = true;
        avec_verrou([&] {
            if (run_.etat() != tessara::Etat::erreur) {
                try {
                    run_.termine();
                } catch (const tessara::Erreur&) {
                }
            }
            return 0;
        });
    }

    // The run's checkpoint, and its curves so far beside it.
    void sauve(const std::string& chemin)
    {
        avec_verrou([&] {
            run_.sauve(chemin);
            return 0;
        });
    }

    int etat()
    {
        return static_cast<int>(avec_verrou([&] { return run_.etat(); }));
    }
    int annee()
    {
        return avec_verrou([&] { return run_.annee(); });
    }
    std::uint32_t graine()
    {
        return avec_verrou([&] { return run_.graine(); });
    }
    tessara::Journal journal()
    {
        return avec_verrou([&] { return run_.journal(); });
    }

    // (column names, years x columns int64 array)
    py::tuple resume()
    {
        tessara::Resume r = avec_verrou([&] { return run_.resume(); });
        const py::ssize_t n = static_cast<py::ssize_t>(r.lignes.size());
        const py::ssize_t c = static_cast<py::ssize_t>(r.colonnes.size());
        py::array_t<std::int64_t> valeurs({n, c});
        auto v = valeurs.mutable_unchecked<2>();
        for (py::ssize_t i = 0; i < n; ++i)
            for (py::ssize_t j = 0; j < c; ++j)
                v(i, j) = j < static_cast<py::ssize_t>(r.lignes[i].size()) ? r.lignes[i][j] : 0;
        return py::make_tuple(r.colonnes, valeurs);
    }

    // individuals x bits, each 0 or 1
    py::array_t<std::uint8_t> genomes()
    {
        tessara::Genomes g = avec_verrou([&] { return run_.genomes(); });
        py::array_t<std::uint8_t> bits({static_cast<py::ssize_t>(g.individus), static_cast<py::ssize_t>(g.bits)});
        std::copy(g.valeurs.begin(), g.valeurs.end(), bits.mutable_data());
        return bits;
    }

    // (names, individuals x columns int32)
    py::tuple individus()
    {
        tessara::Individus t = avec_verrou([&] { return run_.individus(); });
        py::array_t<std::int32_t> v({static_cast<py::ssize_t>(t.lignes), static_cast<py::ssize_t>(t.colonnes.size())});
        std::copy(t.valeurs.begin(), t.valeurs.end(), v.mutable_data());
        return py::make_tuple(t.colonnes, v);
    }

private:
    const bool crochets_python_;
    std::mutex mutex_;
    std::atomic<bool> arret_{false};
    tessara::Simulation run_;
};

} // namespace

PYBIND11_MODULE(_tessara, m)
{
    m.doc() = "tessara's run object (use the package tessara, not this module)";

    // tessara.Error: a fatal error of a run, its message the one "tessara.err" receives.
    static py::exception<tessara::Erreur> erreur(m, "Error", PyExc_RuntimeError);
    type_erreur = erreur.ptr();
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p)
                std::rethrow_exception(p);
        } catch (const tessara::Erreur& e) {
            leve_erreur(e);
        }
    });
    // Tried first: the run's fatal error leaving a view, kept to end the
    // hook call with.
    py::register_exception_translator([](std::exception_ptr p) {
        if (std::optional<tessara::Erreur> e = tessara::erreur_du_run(p)) {
            erreur_de_vue = p;
            leve_erreur(*e);
            return;
        }
        std::rethrow_exception(p);
    });

    py::class_<tessara::Parametres>(m, "Parametres")
        .def(py::init<>())
        .def_static("depuis_fichier", &tessara::Parametres::depuis_fichier)
        .def_static("depuis_reprise",
                    [](const std::string& chemin) {
                        return sans_gil([&] { return tessara::Parametres::depuis_reprise(chemin); });
                    })
        .def("fixe", &tessara::Parametres::fixe)
        .def("valeur", &tessara::Parametres::valeur)
        .def("valeurs", &tessara::Parametres::valeurs)
        .def("texte", &tessara::Parametres::texte)
        .def("nom", &tessara::Parametres::nom);

    // A Python scenario's views (tessara.Individual, Member, Group, Run, Exchange).
    py::class_<VueIndividu>(m, "Individual", R"(An individual, read only: what a hook receives about it.

A view valid during the hook's call only; keeping it and reading it later
raises RuntimeError. ``gene``, ``gene_max`` and ``active`` take a gene's
name, as in the parameter file and the gene table ("favorable",
"emetteur1"...), or a locus from 1 to 7.)")
        .def(
            "gene",
            [](const VueIndividu& x, const py::object& quel) {
                x.g.verifie();
                return py::isinstance<py::str>(quel) ? x.v.gene(quel.cast<std::string>()) : x.v.gene(quel.cast<int>());
            },
            "The value of a gene (its name) or locus (1 to 7); a gene the run does not declare fails the run.")
        .def(
            "gene_max",
            [](const VueIndividu& x, const py::object& quel) {
                x.g.verifie();
                return py::isinstance<py::str>(quel) ? x.v.gene_max(quel.cast<std::string>())
                                                     : x.v.gene_max(quel.cast<int>());
            },
            "The largest value of a gene or locus.")
        .def(
            "active",
            [](const VueIndividu& x, const py::object& quel) {
                x.g.verifie();
                return py::isinstance<py::str>(quel) ? x.v.actif(quel.cast<std::string>()) : x.v.actif(quel.cast<int>());
            },
            "Whether a gene or locus is expressed in its active state (what the green-beard scenario reads), "
            "whatever its value.")
        .def_property_readonly(
            "vitality", [](const VueIndividu& x) { x.g.verifie(); return x.v.vitalite(); }, "Its vitality.")
        .def_property_readonly(
            "age", [](const VueIndividu& x) { x.g.verifie(); return x.v.age(); }, "Its age in years.")
        .def_property_readonly(
            "score", [](const VueIndividu& x) { x.g.verifie(); return x.v.score(); }, "Its score.")
        .def_property_readonly(
            "male", [](const VueIndividu& x) { x.g.verifie(); return x.v.male(); }, "True for a male.")
        .def_property_readonly(
            "group", [](const VueIndividu& x) { x.g.verifie(); return x.v.groupe(); }, "Its group's number.")
        .def_property_readonly(
            "efficacite", [](const VueIndividu& x) { x.g.verifie(); return x.v.efficacite(); }, "Drawn once in [0, 100) at birth.")
        .def_property_readonly(
            "coalition", [](const VueIndividu& x) { x.g.verifie(); return x.v.coalition(); }, "Its coalition (the exchange scenarios' record).")
        .def_property_readonly(
            "best_received", [](const VueIndividu& x) { x.g.verifie(); return x.v.meilleur_recu(); }, "The best amount it received this year.")
        .def_property_readonly(
            "answers", [](const VueIndividu& x) { x.g.verifie(); return x.v.reponses(); }, "The answers it gave this year.")
        .def_property_readonly(
            "rank", [](const VueIndividu& x) { x.g.verifie(); return x.v.rang(); }, "Its rank in its group.");
    py::class_<VueMembre, VueIndividu>(m, "Member", R"(An individual a hook may change: an ``Individual`` with what may be set.

Valid during the hook's call only.)")
        .def(
            "add_vitality", [](VueMembre& x, int v) { x.g.verifie(); x.v.ajoute_vitalite(v); }, "Adds to its vitality, held at the run's ``vitalite_max``.")
        .def(
            "set_score", [](VueMembre& x, int v) { x.g.verifie(); x.v.fixe_score(v); }, "Sets its score.")
        .def(
            "add_score", [](VueMembre& x, int v) { x.g.verifie(); x.v.ajoute_score(v); }, "Adds to its score.")
        .def(
            "set_coalition", [](VueMembre& x, int v) { x.g.verifie(); x.v.fixe_coalition(v); }, "Sets its coalition.")
        .def(
            "set_best_received", [](VueMembre& x, int v) { x.g.verifie(); x.v.fixe_meilleur_recu(v); }, "Sets the best amount it received this year.");
    auto membre_du_groupe = [](VueGroupe& x, int k) -> py::object {
        x.g.verifie();
        if (k < 0 || k >= x.v.taille())
            throw py::index_error("member " + std::to_string(k) + " of a group of " + std::to_string(x.v.taille()));
        ts::Membre m = x.v.membre(k);
        if (x.modifiable)
            return py::cast(VueMembre{{m, x.g}});
        return py::cast(VueIndividu{m, x.g});
    };
    py::class_<VueGroupe>(m, "Group", R"(A group: its members in their order (``len(group)``, ``group[k]``, iteration).

Its members are ``Member`` objects where the hook may change them, else
``Individual`` objects. Valid during the hook's call only.)")
        .def_property_readonly(
            "size", [](const VueGroupe& x) { x.g.verifie(); return x.v.taille(); }, "The number of members.")
        .def("__len__", [](const VueGroupe& x) { x.g.verifie(); return x.v.taille(); })
        .def_property_readonly(
            "number", [](const VueGroupe& x) { x.g.verifie(); return x.v.numero(); }, "The group's number.")
        .def_property_readonly(
            "mean_score", [](const VueGroupe& x) { x.g.verifie(); return x.v.score_moyen(); }, "The members' mean score, figured before the year's exchanges.")
        .def(
            "gene_sum",
            [](const VueGroupe& x, const py::object& quel) {
                x.g.verifie();
                return py::isinstance<py::str>(quel) ? x.v.somme_gene(quel.cast<std::string>())
                                                     : x.v.somme_gene(quel.cast<int>());
            },
            "The sum over the members of a gene's (or locus's) value, figured before the year's exchanges "
            "(the mean is this over ``size``).")
        .def("member", membre_du_groupe, "Member k, from 0 to size - 1 (IndexError otherwise).")
        .def("__getitem__", membre_du_groupe)
        .def("__iter__", [membre_du_groupe](VueGroupe& x) {
            py::list l;
            x.g.verifie();
            for (int k = 0; k < x.v.taille(); ++k)
                l.append(membre_du_groupe(x, k));
            return py::iter(l);
        });
    auto groupe_de_population = [](const VuePopulation& x, int k) {
        x.g.verifie();
        if (k < 0 || k >= x.v.nb_groupes())
            throw py::index_error("group " + std::to_string(k) + " of " + std::to_string(x.v.nb_groupes()));
        return VueGroupe{x.v.groupe(k), x.g, false};
    };
    py::class_<VuePopulation>(m, "Population", R"(The whole population a ``record`` hook sees: its groups, in order, and its size.

Valid during the hook's call only.)")
        .def_property_readonly("size", [](const VuePopulation& x) { x.g.verifie(); return x.v.effectif(); })
        .def("__len__", [](const VuePopulation& x) { x.g.verifie(); return x.v.nb_groupes(); })
        .def("group", groupe_de_population)
        .def("__getitem__", groupe_de_population)
        .def("__iter__", [groupe_de_population](const VuePopulation& x) {
            py::list l;
            x.g.verifie();
            for (int k = 0; k < x.v.nb_groupes(); ++k)
                l.append(groupe_de_population(x, k));
            return py::iter(l);
        });
    py::class_<VueRun>(m, "Run", R"(The run a hook is called for: its parameters, its draws, its year.

Valid during the hook's call only.)")
        .def(
            "parameter", [](const VueRun& x, const std::string& cle, int defaut) { x.g.verifie(); return x.v->parametre(cle, defaut); },
            py::arg("key"), py::arg("default") = 0,
            "The value the parameter file gave a key (\"nb_interactions\", \"parametre3\"...), ``default`` when it "
            "gave none.")
        .def(
            "free", [](const VueRun& x, int n) { x.g.verifie(); return x.v->libre(n); }, "Free parameter n (1 to 15, ``parametreN``); one the file does not give fails the run.")
        .def(
            "free_given", [](const VueRun& x, int n) { x.g.verifie(); return x.v->libre_donne(n); }, "Whether the file gives free parameter n.")
        .def(
            "draw", [](VueRun& x, int n) { x.g.verifie(); return x.v->tirage(n); }, "A draw from the run's generator in [0, n): the same seed gives the same draws.")
        .def(
            "locus", [](const VueRun& x, const std::string& nom) { x.g.verifie(); return x.v->locus(nom); }, "The locus (1 to 7) holding the gene named, 0 when none does.")
        .def(
            "gene_name", [](const VueRun& x, int locus) { x.g.verifie(); return std::string(x.v->nom_gene(locus)); }, "The name of the gene at a locus (\"\" when none is declared there).")
        .def_property_readonly(
            "deaths", [](const VueRun& x) { x.g.verifie(); return x.v->morts(); }, "The deaths since the run began.")
        .def_property_readonly(
            "year", [](const VueRun& x) { x.g.verifie(); return x.v->annee(); }, "The year being computed: 1 for the first.");
    py::class_<VueEchange>(m, "Exchange", R"(One offer: the giver gave the receiver ``amount`` (its cost paid, its noise drawn).

What ``resolve`` receives. Valid during the hook's call only.)")
        .def_property_readonly(
            "giver", [](VueEchange& x) { x.g.verifie(); return VueMembre{{x.v->donneur(), x.g}}; }, "The giver, a Member.")
        .def_property_readonly(
            "receiver", [](VueEchange& x) { x.g.verifie(); return VueMembre{{x.v->receveur(), x.g}}; }, "The receiver, a Member.")
        .def_property_readonly(
            "amount", [](const VueEchange& x) { x.g.verifie(); return x.v->montant(); }, "The amount given.")
        .def_property_readonly(
            "offered", [](const VueEchange& x) { x.g.verifie(); return x.v->offert(); },
            "The amount the giver offered, before its cost and noise.")
        .def(
            "answer", [](VueEchange& x, int recu) { x.g.verifie(); return x.v->repond(recu); },
            "The receiver answers ``received``: the scenario's answer, its cost paid by the receiver, its noise drawn; "
            "counts one answer of the receiver. Returns the amount it gives back.")
        .def(
            "tally", [](VueEchange& x, std::int64_t donneur, std::int64_t receveur) {
                x.g.verifie();
                x.v->compte(donneur, receveur);
            },
            "Adds one exchange to the group's yearly tally, with what each side gained (the curves' gain columns).");
    m.attr("SCENARIO_INTERFACE") = ts::VERSION_INTERFACE;
    m.def("_host_addresses", &tessara::python::adresses_hote,
          "The addresses of the functions a compiled hook calls (tessara.fast binds them).");
    m.def("rule_of_three", &ts::regle_de_trois, "a * b / c, truncated, held at the 32-bit bounds; 0 when c is 0: the proportion the built-in rules use.");
    m.def("percent", &ts::pourcentage, "a * p / 100, as rule_of_three.");

    py::class_<Course>(m, "Course")
        .def(py::init<const tessara::Parametres&, const std::string&, std::optional<std::uint32_t>>())
        .def(py::init([](const tessara::Parametres& p, const std::string& dossier, std::optional<std::uint32_t> graine,
                         const py::object& scenario, unsigned crochets, bool par_coalition, const std::string& nom,
                         const std::string& module, const std::string& version) {
            return std::make_unique<Course>(p, dossier, graine,
                                            scenario_de(scenario, crochets, par_coalition, nom, module, version));
        }))
        .def("avance", &Course::avance)
        .def("jusqua_la_fin", &Course::jusqua_la_fin)
        .def("termine", &Course::termine)
        .def("ferme", &Course::ferme)
        .def_static("reprend",
                    [](const std::string& chemin, const std::string& dossier,
                       const std::optional<tessara::Parametres>& changes) {
                        return Course::reprend(chemin, dossier, changes);
                    })
        .def_static("reprend",
                    [](const std::string& chemin, const std::string& dossier,
                       const std::optional<tessara::Parametres>& changes, const py::object& scenario, unsigned crochets,
                       bool par_coalition, const std::string& nom, const std::string& module,
                       const std::string& version) {
                        return Course::reprend(chemin, dossier, changes,
                                               scenario_de(scenario, crochets, par_coalition, nom, module, version));
                    })
        .def("sauve", &Course::sauve)
        .def("etat", &Course::etat)
        .def("annee", &Course::annee)
        .def("graine", &Course::graine)
        .def("journal", &Course::journal)
        .def("resume", &Course::resume)
        .def("genomes", &Course::genomes)
        .def("individus", &Course::individus);

    m.def("nom_etat", [](int e) { return tessara::nom_etat(static_cast<tessara::Etat>(e)); });
    m.def("version", [] { return std::string(tessara::version()); });
    // (name, meaning, unit, default, min, max, value in code or None, used by), in reading order
    m.def("cles", [] {
        py::list t;
        for (const tessara::Cle& c : tessara::cles())
            t.append(py::make_tuple(c.nom, c.sens, c.unite, c.defaut, c.min, c.max,
                                    c.defaut_en_code ? py::object(py::int_(*c.defaut_en_code)) : py::object(py::none()),
                                    c.usage));
        return t;
    });
    // (name, former name, meaning) of each column, the year count first
    m.def("colonnes", [](const tessara::Parametres& p, const py::object& objet, unsigned crochets, bool par_coalition,
                         const std::string& nom, const std::string& module, const std::string& version) {
        py::list t;
        for (const tessara::Colonne& c : tessara::colonnes(p, scenario_de(objet, crochets, par_coalition, nom, module, version)))
            t.append(py::make_tuple(c.nom, c.ancien, c.sens));
        return t;
    });
}
