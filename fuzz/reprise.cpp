// SPDX-License-Identifier: GPL-3.0-or-later
// A run continued from a checkpoint file: the whole reading (head,
// checksum, parameters, counters, groups, members and their links) then the
// end of the run. With an odd first byte the input's checksum is made right
// first, so that the fuzzer reaches past it into the state. It writes the
// run's files in the current directory: start it in a scratch directory
// (scripts/ci-fuzz.sh does).
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "base/flux_binaire.h"
#include "fin_erreur.h"
#include "run/simulation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille)
{
    installe_fin_erreur();
    std::string octets(reinterpret_cast<const char*>(donnees), taille);
    if (!octets.empty() && (octets[0] & 1) && octets.size() > 9) {
        octets.erase(0, 1);
        Ecriture somme;
        somme.u64(empreinte(std::string_view(octets).substr(0, octets.size() - 8)));
        octets.replace(octets.size() - 8, 8, somme.texte());
    }
    {
        std::ofstream("f.chk", std::ios::binary | std::ios::trunc) << octets;
        std::ofstream("f.tsd", std::ios::binary | std::ios::trunc) << std::string(4096, '\n');
        std::ofstream("tessara.mem", std::ios::trunc);
    }
    try {
        auto run = Simulation::reprend("f.chk");
        run->termine();
    } catch (const ErreurFatale&) {
    }
    drapeau_erreur = 0;
    return 0;
}
