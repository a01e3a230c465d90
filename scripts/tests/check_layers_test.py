#!/usr/bin/env python3
"""The layer check passes a tree whose includes follow the component order and fails a planted upward one."""
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
check = os.path.join(here, "..", "check-layers")


def tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


def run(files):
    with tempfile.TemporaryDirectory() as root:
        tree(root, files)
        result = subprocess.run([sys.executable, check, root], capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr


base = {
    "CMakeLists.txt": "set(EF_COMPONENTS\n  code_shared/base\n  engine/display\n  game/logic\n)\n",
    "code_shared/base/CMatBox.h": "#pragma once\n",
    "engine/display/CDspMain.h": '#include "code_shared/base/CMatBox.h"\n',
    "game/logic/CLevel.cpp": '#include "engine/display/CDspMain.h"\n#include "game/logic/CLevel.h"\n',
    "game/logic/CLevel.h": "#pragma once\n",
    # Tests, fuzz targets and program entries may include any layer.
    "code_shared/base/tests/CMatBoxTest.cpp": '#include "game/logic/CLevel.h"\n',
    "engine/display/fuzz/FuzzDisplay.cpp": '#include "game/logic/CLevel.h"\n',
    "engine/display/entry/Main.cpp": '#include "game/logic/CLevel.h"\n',
}
failures = 0
code, text = run(base)
if code != 0:
    print("a tree that follows the order was refused:\n" + text)
    failures += 1
planted = dict(base)
planted["code_shared/base/CMatBox.cpp"] = '#include "code_shared/base/CMatBox.h"\n  #  include "engine/display/CDspMain.h"\n'
code, text = run(planted)
if code == 0 or "code_shared/base/CMatBox.cpp:2" not in text:
    print("a planted upward include was not found:\n" + text)
    failures += 1
print(f"{2 - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
