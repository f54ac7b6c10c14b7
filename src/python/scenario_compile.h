// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A user's scenario whose hooks are compiled (tessara.CompiledScenario):
// C callbacks the run calls through the same views as a C++ module's hooks,
// without the interpreter and without the GIL. What a callback asks of the
// run goes through the functions `adresses_hote` names, which never let an
// exception out: the first fatal error met during a call is kept, the later
// asks of that call do nothing, and the error leaves the hook once the
// callback has returned.

#include <pybind11/pybind11.h>

#include <memory>

#include "tessara/scenario.h"

namespace tessara::python {

// The addresses of the functions a compiled hook calls, by name
// ("champ", "gene", "tirage"...), for tessara.fast.
pybind11::dict adresses_hote();

// The scenario of `objet`, a tessara.CompiledScenario: its compiled hooks
// (`objet._tessara_compiled()`: the callbacks' addresses in the order of the
// hook bits, 0 for a hook left out; the gene names its hooks read by
// number; its error messages; its own columns as (name, meaning) pairs),
// the hooks it defines as bits.
std::shared_ptr<tessara::scenario::Scenario> scenario_compile(const pybind11::object& objet, unsigned crochets,
                                                              bool par_coalition);

} // namespace tessara::python
