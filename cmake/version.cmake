# SPDX-License-Identifier: GPL-3.0-or-later
# Writes OUT, the source of the version strings: the project version and the
# commit the tree was built from. Run at every build, so a new commit shows
# without reconfiguring; the file is only rewritten when its text changes.
#   -DSOURCE=<source dir> -DOUT=<file> -DVERSION=<x.y> [-DCOMMIT=<given>]
if(NOT COMMIT)
  execute_process(COMMAND git -C "${SOURCE}" describe --always --dirty --abbrev=12
                  OUTPUT_VARIABLE COMMIT ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE resultat)
  # A tree outside git (a source archive) has no commit to tell.
  if(NOT resultat EQUAL 0 OR COMMIT STREQUAL "")
    set(COMMIT "inconnu")
  endif()
endif()
set(texte "// Written by cmake/version.cmake at every build.\n#include \"base/version.h\"\n\nnamespace tessara::noyau {\n\nconst char* const TESSARA_VERSION = \"${VERSION}\";\nconst char* const TESSARA_COMMIT = \"${COMMIT}\";\n\n} // namespace tessara::noyau\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" ancien)
endif()
if(NOT ancien STREQUAL texte)
  file(WRITE "${OUT}" "${texte}")
endif()
