#!/usr/bin/env python3
"""Every CTest entry of the build has a name of its own: a unit-test program's entries are named by their
suites, and two programs with a suite of the same name would make one name stand for both.
Usage: unique_test_names_test.py CTEST BUILD_DIR"""
import collections
import re
import subprocess
import sys

listing = subprocess.run([sys.argv[1], "-N", "--test-dir", sys.argv[2]], capture_output=True, text=True, check=True)
names = collections.Counter(m.group(1) for m in re.finditer(r"^\s*Test\s+#\d+: (.*)$", listing.stdout, re.M))
twice = sorted(name for name, count in names.items() if count > 1)
for name in twice:
    print(f"two entries are named {name}: give one of the programs a TEST_PREFIX")
if not names:
    sys.exit("unique_test_names_test: ctest -N lists no test")
if twice:
    sys.exit(f"unique_test_names_test: {len(twice)} name(s) stand for more than one entry")
print(f"unique_test_names_test: {len(names)} entries, each named once")
