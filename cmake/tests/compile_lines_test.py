#!/usr/bin/env python3
"""No compile line of the build names the checkout or the build tree except where the compiler cache makes the
path relative (the include folders, the source, the output and the forced includes): a definition holding
either would give every clone at another place its own cache key, and the objects of one clone would not
serve another.  Usage: compile_lines_test.py BUILD_DIR CHECKOUT"""
import json
import os
import shlex
import sys

build, checkout = (os.path.realpath(p) for p in sys.argv[1:3])
# Options whose next argument is a path the cache rewrites.
PATH_OPTIONS = {"-o", "-c", "-MF", "-MT", "-MQ", "-include", "-isystem", "-iquote", "-I"}
faults = []
with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as listing:
    entries = json.load(listing)
for entry in entries:
    args = shlex.split(entry["command"])
    for i, arg in enumerate(args):
        if checkout not in arg and build not in arg:
            continue
        if i == 0 or args[i - 1] in PATH_OPTIONS or arg.startswith(("-I", "-isystem")) or arg == entry["file"]:
            continue
        faults.append(f"{os.path.relpath(entry['file'], checkout)}: {arg}")
for fault in sorted(set(faults))[:40]:
    print(fault)
if not entries:
    sys.exit("compile_lines_test: compile_commands.json lists no compilation")
if faults:
    sys.exit(f"compile_lines_test: {len(faults)} compile line argument(s) hold a path of the checkout")
print(f"compile_lines_test: {len(entries)} compile lines hold no path of the checkout")
