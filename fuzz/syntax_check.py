#!/usr/bin/env python3
"""Checks that `make fuzz` compiles, cheaply: every C++ translation unit of the
fuzz targets and of the libraries they link is run through clang with
-fsyntax-only, with the flags the ordinary (g++) build uses for it.

Usage: syntax_check.py CLANGXX COMPILE_COMMANDS_JSON JOBS TARGET...
Exits non-zero (printing clang's errors) when a unit does not compile.
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys

# g++'s own options that clang does not take (clang turns coroutines on with -std=c++20).
GCC_ONLY = {"-fcoroutines", "-Wno-subobject-linkage"}


def target_of(output):
    for part in output.split("/"):
        if part.endswith(".dir"):
            return part[: -len(".dir")]
    return None


def clang_command(clangxx, entry):
    args = shlex.split(entry["command"])
    out, output, skip = [clangxx, "-fsyntax-only", "-w"], None, None
    for a in args[1:]:
        if skip:
            if skip == "-o":
                output = a
            skip = None
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = a
            continue
        if a in GCC_ONLY or a in ("-c", "-MD", "-MMD") or a == entry["file"]:
            continue
        out.append(a)
    out.append(entry["file"])
    return out, output


def main():
    clangxx, database, jobs, targets = sys.argv[1], sys.argv[2], int(sys.argv[3]), set(sys.argv[4:])
    with open(database) as f:
        entries = json.load(f)
    units = []
    for entry in entries:
        name = entry["file"]
        if not name.endswith((".cpp", ".cxx", ".cc")) or "/.rcc/" in name or os.path.basename(name).startswith("qrc_"):
            continue
        command, output = clang_command(clangxx, entry)
        if output and target_of(output) in targets:
            units.append((name, command, entry["directory"]))
    if not units:
        print("no translation units of the fuzz targets found in", database)
        return 1

    def check(unit):
        name, command, directory = unit
        r = subprocess.run(command, cwd=directory, capture_output=True, text=True)
        return name, r.returncode, r.stderr

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        for name, code, errors in pool.map(check, units):
            if code != 0:
                failed += 1
                print("FAILED:", name)
                print(errors[-6000:])
    print(f"{len(units) - failed} of {len(units)} units compile with {clangxx}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
