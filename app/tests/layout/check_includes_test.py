#!/usr/bin/env python3
"""Runs check_includes.py over small trees, each with one include or table line planted, under
the project's modules.txt unless the case brings a table of its own."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "check_includes.py")
TABLE = os.path.join(HERE, "modules.txt")

# A tree the project's table allows: a page's widgets over its state, a block and core.
CLEAN = {
    "app/src/core/app_error.h": "",
    "app/src/files/file_ops.h": '#include "core/app_error.h"\n',
    "app/src/servers/servers_state.h": '#include "files/file_ops.h"\n',
    "app/src/servers/widgets/servers_page.cpp": '#include "servers/servers_state.h"\n#include "moc_servers_page.cpp"\n',
    "app/src/space/space_state.h": "",
    "app/src/drive/sync/names.h": "",
    "app/src/drive/sync/names.cpp": '#include "names.h"\n#include "core/app_error.h"\n',
    "common/unique_fd.h": "",
    "app/src/files/file_views.cpp": '#include "common/unique_fd.h"\n#include <QString>\n',
}

SMALL_TABLE = "shared core\nblock files core\npage servers files\npage space files\n"

PAGE = "app/src/servers/widgets/servers_page.cpp"
STATE = "app/src/servers/servers_state.h"
BLOCK = "app/src/files/file_ops.h"

# name, files added to CLEAN (None drops one), known violations, table (None: the project's),
# expected exit status, text expected in the output
CASES = [
    ("clean tree passes", {}, "", None, 0, "includes read, 0 known violations"),
    ("page includes another page", {PAGE: '#include "space/space_state.h"\n'}, "", None, 1,
     "forbidden include: servers/widgets/servers_page.cpp -> space/space_state.h (servers/widgets may not use space)"),
    ("page includes another page by a relative path", {PAGE: '#include "../../space/space_state.h"\n'}, "", None, 1,
     "servers/widgets/servers_page.cpp -> space/space_state.h"),
    ("page includes another page in angle brackets", {STATE: "#include <space/space_state.h>\n"}, "", None, 1,
     "servers/servers_state.h -> space/space_state.h (servers may not use space)"),
    ("nested folder includes another page", {"app/src/drive/sync/names.cpp": '#include "servers/servers_state.h"\n'},
     "", None, 1, "drive/sync/names.cpp -> servers/servers_state.h (drive may not use servers)"),
    ("state includes its widgets", {STATE: '#include "servers/widgets/servers_page.cpp"\n'}, "", None, 1,
     "(servers may not use servers/widgets)"),
    ("block includes a page", {BLOCK: '#include "servers/servers_state.h"\n'}, "", None, 1,
     "files/file_ops.h -> servers/servers_state.h (files may not use servers)"),
    ("include of a file outside app/src",
     {BLOCK: '#include "../../../tests/support/unprivileged.h"\n', "tests/support/unprivileged.h": ""}, "", None, 1,
     "files/file_ops.h -> ../../tests/support/unprivileged.h (app/src includes a file outside"),
    ("module missing from the table", {"app/src/gadgets/gadget.h": ""}, "", None, 1,
     "gadgets/gadget.h is in no module that modules.txt declares"),
    ("listed violation passes", {BLOCK: '#include "servers/servers_state.h"\n'},
     "files/file_ops.h -> servers/servers_state.h\n", None, 0, "includes read, 1 known violations"),
    ("listed violation no longer in the tree", {}, "files/file_ops.h -> servers/servers_state.h\n", None, 1,
     "known violation no longer a forbidden include: files/file_ops.h -> servers/servers_state.h"),
    ("listed include that is allowed", {}, "servers/servers_state.h -> files/file_ops.h\n", None, 1,
     "known violation no longer a forbidden include: servers/servers_state.h -> files/file_ops.h"),
    ("table lets a page use another page", {}, "", SMALL_TABLE + "page update space\n", 1,
     "modules.txt lets update use space: a page never uses another page"),
    ("table lets a block use a page", {}, "", SMALL_TABLE + "page update core\nblock pdf update\n", 1,
     "modules.txt lets pdf use update: a building block never uses a page"),
    ("table lets state use its widgets", {}, "",
     "shared core\nblock files core\npage servers/widgets files\npage servers files servers/widgets\n", 1,
     "modules.txt lets servers use servers/widgets: a state or service module may not use a widgets layer"),
    ("table lets a block reach a widgets layer", {}, "", SMALL_TABLE + "ui ui core\nblock pdf ui\n", 1,
     "modules.txt lets pdf use ui: a state or service module may not use a widgets layer"),
    ("widgets layer of another kind than its module", {}, "", SMALL_TABLE + "block servers/widgets files\n", 1,
     "servers/widgets is not of the same kind as servers"),
    ("module declared twice", {}, "", SMALL_TABLE + "page servers core\n", 1, "servers is declared twice"),
    ("table with a loop", {}, "", "shared core platform\nshared platform core\n", 1, "(a loop)"),
    ("empty tree", {path: None for path in CLEAN}, "", None, 1, "no sources under"),
]


class CheckIncludes(unittest.TestCase):
    def run_case(self, files, known, table):
        with tempfile.TemporaryDirectory() as root:
            tree = dict(CLEAN)
            tree.update(files)
            os.makedirs(os.path.join(root, "app", "src"))
            for path, text in tree.items():
                if text is None:
                    continue
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as out:
                    out.write(text)
            with open(os.path.join(root, "known.txt"), "w", encoding="utf-8") as out:
                out.write(known)
            table_path = TABLE
            if table is not None:
                table_path = os.path.join(root, "modules.txt")
                with open(table_path, "w", encoding="utf-8") as out:
                    out.write(table)
            run = subprocess.run(
                [sys.executable, CHECKER, "--root", root, "--table", table_path,
                 "--known", os.path.join(root, "known.txt")], capture_output=True, text=True)
            return run.returncode, run.stdout + run.stderr

    def test_cases(self):
        for name, files, known, table, status, text in CASES:
            with self.subTest(name):
                code, output = self.run_case(files, known, table)
                self.assertEqual(code, status, output)
                self.assertIn(text, output)


if __name__ == "__main__":
    unittest.main()
