// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/dossier_temporaire.h"

#include <cstdlib>
#include <unistd.h>

#include "base/erreur.h"

using namespace tessara::noyau;

DossierTemporaire::DossierTemporaire() : precedent_(std::filesystem::current_path())
{
    // mkdtemp overwrites the X's in place, so modele holds the real name afterwards.
    std::string modele = (std::filesystem::temp_directory_path() / "tessara-test-XXXXXX").string();
    if (!::mkdtemp(modele.data()))
        throw std::runtime_error("mkdtemp");
    chemin_ = modele;
    std::filesystem::current_path(chemin_);
}

DossierTemporaire::~DossierTemporaire()
{
    // The error_code overloads keep the destructor from throwing. The working directory moves back
    // first, so the one removed is no longer current.
    std::error_code ignore;
    std::filesystem::current_path(precedent_, ignore);
    std::filesystem::remove_all(chemin_, ignore);
}

void TestDansDossier::SetUp() { drapeau_erreur = 0; }
