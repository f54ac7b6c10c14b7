// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Death tests of the fatal error routine: the statement must end the process
// with status 1 and append exactly "message\ndetail\n" to "tessara.err".

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/fichiers.h"

using namespace tessara::noyau;

#define EXPECT_FATAL_DETAIL(instruction, message, detail)                                                \
    do {                                                                                                 \
        std::remove("tessara.err");                                                                      \
        EXPECT_EXIT(instruction, ::testing::ExitedWithCode(1), "");                                      \
        EXPECT_EQ(lit_fichier("tessara.err"), std::string(message) + "\n" + std::string(detail) + "\n"); \
    } while (0)

#define EXPECT_FATAL(instruction, message) EXPECT_FATAL_DETAIL(instruction, message, "")
