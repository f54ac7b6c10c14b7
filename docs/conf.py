# SPDX-License-Identifier: GPL-3.0-or-later
"""The documentation site (Sphinx): scripts/docs.sh builds it into
build/docs/html with warnings as errors. The Markdown documents are read by
MyST, the C++ interfaces come from Doxygen's XML through Breathe, the Python
API from the module's docstrings, the tutorial notebook through nbsphinx."""
import os
import re

ICI = os.path.dirname(os.path.abspath(__file__))
RACINE = os.path.dirname(ICI)


def version_du_projet():
    """The version is the project's, said once in CMakeLists.txt."""
    with open(os.path.join(RACINE, "CMakeLists.txt")) as f:
        return re.search(r"project\(tessara\b[^)]*\bVERSION\s+([0-9.]+)", f.read()).group(1)


project = "tessara"
author = "the tessara developers"
copyright = "2026, the tessara developers (GPL-3.0-or-later)"
version = release = version_du_projet()

extensions = [
    "myst_parser",
    "breathe",
    "nbsphinx",
    "sphinx.ext.autodoc",
]
source_suffix = {".md": "markdown"}
root_doc = "index"
exclude_patterns = ["_build", "man", "Doxyfile", "**.ipynb_checkpoints"]
myst_heading_anchors = 3

# C++: the public headers, read by Doxygen into TESSARA_DOXYGEN_XML.
XML = os.environ.get("TESSARA_DOXYGEN_XML", os.path.join(RACINE, "build", "docs", "doxygen", "xml"))
breathe_projects = {"tessara": XML}
breathe_default_project = "tessara"
breathe_default_members = ("members",)

# Python: the module built by scripts/docs.sh, on PYTHONPATH.
autodoc_member_order = "bysource"
autodoc_typehints = "none"

# The notebook is shown as it is kept, without running it (CI runs it:
# scripts/ci-python.sh).
nbsphinx_execute = "never"

html_theme = "alabaster"
html_title = "tessara %s" % release
html_static_path = []
html_theme_options = {
    "description": "Genetic simulation of social behaviour",
    "fixed_sidebar": True,
}


def setup(app):
    """`{page-man} NAME`: the manual page docs/man/NAME.1.in as man shows it
    (groff), so the site and the package say the same."""
    import subprocess

    from docutils import nodes
    from sphinx.util.docutils import SphinxDirective

    class PageMan(SphinxDirective):
        required_arguments = 1

        def run(self):
            chemin = os.path.join(ICI, "man", self.arguments[0] + ".1.in")
            self.env.note_dependency(chemin)
            with open(chemin) as f:
                texte = f.read().replace("@PROJECT_VERSION@", release)
            page = subprocess.run(["groff", "-man", "-Tutf8", "-P-cbou", "-rLL=78n"], input=texte,
                                  capture_output=True, text=True, check=True).stdout
            return [nodes.literal_block(page, page)]

    app.add_directive("page-man", PageMan)
