#!/usr/bin/env python3
"""The format check passes a checkout whose sources follow .clang-format and names a planted misformatted one."""
import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
check = os.path.join(here, "..", "check-format")
style = os.path.join(here, "..", "..", ".clang-format")


def checkout(root, files):
    shutil.copy(style, os.path.join(root, ".clang-format"))
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)
    subprocess.run(["git", "init", "-q", root], check=True)
    # The check reads the tracked files, as a clone has them.
    subprocess.run(["git", "-C", root, "add", "-A"], check=True)


def run(files):
    with tempfile.TemporaryDirectory() as root:
        checkout(root, files)
        result = subprocess.run(["bash", check, root], capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr


good = {
    "code_shared/base/CMatBox.h": "#pragma once\n\nint Area(int w, int h);\n",
    "code_shared/base/CMatBox.cpp": '#include "code_shared/base/CMatBox.h"\n\nint Area(int w, int h) { return w * h; }\n',
}
failures = 0
code, text = run(good)
if code != 0:
    print("a checkout that follows the format was refused:\n" + text)
    failures += 1
planted = dict(good)
planted["code_shared/base/CMatBox.cpp"] = '#include "code_shared/base/CMatBox.h"\n\nint Area(int w,int h){return w*h;}\n'
code, text = run(planted)
named = {line.strip() for line in text.splitlines() if line.strip().startswith("code_shared/")}
if code == 0 or named != {"code_shared/base/CMatBox.cpp"}:
    print("a planted misformatted line was not named alone:\n" + text)
    failures += 1
print(f"{2 - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
