// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every test that touches files runs in a fresh directory of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class DossierTemporaire {
public:
    DossierTemporaire();
    ~DossierTemporaire();
    DossierTemporaire(const DossierTemporaire&) = delete;
    DossierTemporaire& operator=(const DossierTemporaire&) = delete;
    const std::filesystem::path& chemin() const { return chemin_; }

private:
    std::filesystem::path chemin_;
    std::filesystem::path precedent_;
};

// A fixture that works in a fresh directory and resets the fatal error flag.
class TestDansDossier : public ::testing::Test {
protected:
    void SetUp() override;
    DossierTemporaire dossier;
};
