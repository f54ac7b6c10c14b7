// SPDX-License-Identifier: GPL-3.0-or-later
// Every test of every test program runs in a fresh temporary directory of
// its own, removed after it: CTest runs programs side by side from one
// directory, and a file name two tests both write (a parameter file, a run
// log, a curve file, a picture, a checkpoint) must never be shared.
//
// The listener is appended when the program starts: the support library is
// linked as objects, so this file is part of every test program.

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "support/dossier_temporaire.h"

namespace {

// The test's directory is also its TMPDIR: the directories its fixtures and
// the programs it starts make go with it, even those of a process that ends
// inside the test.
class DossierDuTest {
public:
    DossierDuTest()
    {
        if (const char* avant = std::getenv("TMPDIR"))
            tmpdir_avant_ = avant;
        ::setenv("TMPDIR", dossier_.chemin().c_str(), 1);
    }
    ~DossierDuTest()
    {
        if (tmpdir_avant_)
            ::setenv("TMPDIR", tmpdir_avant_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> tmpdir_avant_;
    DossierTemporaire dossier_;
};

std::unique_ptr<DossierDuTest>& dossier_du_test()
{
    static std::unique_ptr<DossierDuTest> dossier;
    return dossier;
}

class DossierParTest : public ::testing::EmptyTestEventListener {
public:
    // Called before the fixture is built and after it is destroyed, so a
    // fixture's own directory nests inside this one.
    void OnTestStart(const ::testing::TestInfo&) override { dossier_du_test() = std::make_unique<DossierDuTest>(); }
    void OnTestEnd(const ::testing::TestInfo&) override { dossier_du_test().reset(); }
};

const bool inscrit = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new DossierParTest);
    // A death test in the "threadsafe" style runs the test again in a new
    // process, which ends inside the test: its directory goes at exit.
    std::atexit([] {
        if (!GTEST_FLAG_GET(internal_run_death_test).empty())
            dossier_du_test().reset();
    });
    return true;
}();

} // namespace
