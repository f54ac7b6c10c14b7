// The compiled half of the Python module `tessara`: the embedding interface
// (include/tessara/tessara.h) seen from Python. The Python half
// (tessara/__init__.py) adds directories, names and numpy/pandas views.

#include "tessara/tessara.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <filesystem>
#include <mutex>

namespace py = pybind11;

namespace {

// A run with its lock: the GIL is released while it computes, so two Python
// threads could reach the same run; the lock lets one in at a time.
class Course {
public:
    Course(const tessara::Parametres& p, const std::string& dossier, std::optional<std::uint32_t> graine)
        : run_(p, dossier, graine)
    {
    }

    // Runs `f` on the run, the GIL released while it waits and works.
    template <class F>
    auto avec_verrou(F&& f)
    {
        py::gil_scoped_release sans_gil;
        std::lock_guard verrou(mutex_);
        return f();
    }

    int avance(int annees) { return static_cast<int>(avec_verrou([&] { return run_.avance(annees); })); }
    int jusqua_la_fin() { return static_cast<int>(avec_verrou([&] { return run_.jusqua_la_fin(); })); }
    void termine() { avec_verrou([&] { run_.termine(); }); }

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
        .def("fixe", &tessara::Parametres::fixe)
        .def("valeur", &tessara::Parametres::valeur)
        .def("texte", &tessara::Parametres::texte)
        .def("nom", &tessara::Parametres::nom);

    py::class_<Course>(m, "Course")
        .def(py::init<const tessara::Parametres&, const std::string&, std::optional<std::uint32_t>>())
        .def("avance", &Course::avance)
        .def("jusqua_la_fin", &Course::jusqua_la_fin)
        .def("termine", &Course::termine)
        .def("etat", &Course::etat)
        .def("annee", &Course::annee)
        .def("graine", &Course::graine)
        .def("journal", &Course::journal)
        .def("resume", &Course::resume)
        .def("genomes", &Course::genomes);

    m.def("nom_etat", [](int e) { return tessara::nom_etat(static_cast<tessara::Etat>(e)); });
}
