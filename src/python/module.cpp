// The compiled half of the Python module `tessara`: the embedding interface
// (include/tessara/tessara.h) seen from Python. The Python half
// (tessara/*.py) adds directories, names and numpy/pandas views.

#include "tessara/tessara.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace py = pybind11;

namespace {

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

// A run with its lock: the GIL is released while it computes, so two Python
// threads could reach the same run; the lock lets one in at a time, and is
// never held while the GIL is waited for.
class Course {
public:
    Course(const tessara::Parametres& p, const std::string& dossier, std::optional<std::uint32_t> graine)
        : run_(p, dossier, graine)
    {
    }
    explicit Course(tessara::Simulation run) : run_(std::move(run)) {}

    // The run saved in the checkpoint `chemin`, continued in place ("") or
    // in `dossier`, with `changes` when given; read with the GIL released.
    static std::unique_ptr<Course> reprend(const std::string& chemin, const std::string& dossier,
                                           const std::optional<tessara::Parametres>& changes)
    {
        return std::make_unique<Course>(
            sans_gil([&] { return tessara::Simulation::reprend(chemin, dossier, changes ? &*changes : nullptr); }));
    }

    // Runs `f` on the run, the GIL released while it waits and works.
    template <class F>
    auto avec_verrou(F&& f)
    {
        return sans_gil([&] {
            std::lock_guard verrou(mutex_);
            return f();
        });
    }

    // Up to `annees` years, in slices of about TRANCHE: between two, the
    // GIL is taken to let Python handle its signals (an exception raised by
    // a handler leaves here, the run stopped after a whole year and usable),
    // and the call ends when `termine` was asked meanwhile.
    int avance(long long annees)
    {
        long long faites = 0;
        while (true) {
            const tessara::Etat e = avec_verrou([&] {
                const auto limite = std::chrono::steady_clock::now() + TRANCHE;
                tessara::Etat etat = run_.etat();
                // A failed run computes nothing more: the interface says so.
                if (etat == tessara::Etat::erreur)
                    return run_.avance(0);
                while (faites < annees && etat == tessara::Etat::en_cours && !arret_ &&
                       std::chrono::steady_clock::now() < limite) {
                    etat = run_.avance(1);
                    ++faites;
                }
                return etat;
            });
            if (faites >= annees || e != tessara::Etat::en_cours || arret_)
                return static_cast<int>(e);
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

    int etat() { return static_cast<int>(avec_verrou([&] { return run_.etat(); })); }
    int annee() { return avec_verrou([&] { return run_.annee(); }); }
    std::uint32_t graine() { return avec_verrou([&] { return run_.graine(); }); }
    tessara::Journal journal() { return avec_verrou([&] { return run_.journal(); }); }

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

private:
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
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p)
                std::rethrow_exception(p);
        } catch (const tessara::Erreur& e) {
            // str(): the readable report of stderr; .message and .detail: the
            // bytes "tessara.err" receives (undecodable bytes kept as escapes).
            auto texte = [](const std::string& s) {
                return py::reinterpret_steal<py::object>(
                    PyUnicode_DecodeUTF8(s.data(), static_cast<py::ssize_t>(s.size()), "surrogateescape"));
            };
            py::object instance = py::reinterpret_borrow<py::object>(erreur.ptr())(texte(e.what()));
            instance.attr("message") = texte(e.message());
            instance.attr("detail") = texte(e.detail());
            PyErr_SetObject(erreur.ptr(), instance.ptr());
        }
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

    py::class_<Course>(m, "Course")
        .def(py::init<const tessara::Parametres&, const std::string&, std::optional<std::uint32_t>>())
        .def("avance", &Course::avance)
        .def("jusqua_la_fin", &Course::jusqua_la_fin)
        .def("termine", &Course::termine)
        .def("ferme", &Course::ferme)
        .def_static("reprend", &Course::reprend)
        .def("sauve", &Course::sauve)
        .def("etat", &Course::etat)
        .def("annee", &Course::annee)
        .def("graine", &Course::graine)
        .def("journal", &Course::journal)
        .def("resume", &Course::resume)
        .def("genomes", &Course::genomes);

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
    m.def("colonnes", [](const tessara::Parametres& p) {
        py::list t;
        for (const tessara::Colonne& c : tessara::colonnes(p))
            t.append(py::make_tuple(c.nom, c.ancien, c.sens));
        return t;
    });
}
