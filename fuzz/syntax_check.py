#!/usr/bin/env python3
"""Checks cheaply that targets built only outside `make test` (the fuzz targets
under clang, the benchmarks) still compile: every C++ translation unit of the
given targets is run through clang with -fsyntax-only, with the flags the
ordinary (g++) build uses for it.

Units that reach the same Qt modules with the same options share a precompiled
prefix of the standard library, Qt, QCoro and JSON headers, so those are parsed
once per group instead of once per unit. A unit that fails with the prefix is
checked again without it, and only that result counts: a failure is always the
unit's own. (That every unit includes what it uses is the g++ build's check.)

Usage: syntax_check.py CLANGXX COMPILE_COMMANDS_JSON JOBS TARGET...
Exits non-zero (printing clang's errors) when a unit does not compile.
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
import tempfile

# g++'s own options that clang does not take (clang turns coroutines on with -std=c++20).
GCC_ONLY = {"-fcoroutines", "-Wno-subobject-linkage"}

# Fewest units that share a prefix: building one costs about as much as parsing it in three units.
PREFIX_MIN_UNITS = 3

PREFIX_STD = ["algorithm", "array", "chrono", "cstdint", "cstring", "functional", "limits", "map", "memory",
              "optional", "string", "string_view", "utility", "variant", "vector"]
# Headers of a Qt module, taken when the unit's include path reaches that module.
PREFIX_QT = {
    "QtCore": ["QByteArray", "QDateTime", "QDebug", "QDir", "QFile", "QHash", "QJsonArray", "QJsonDocument",
               "QJsonObject", "QList", "QMap", "QObject", "QPointer", "QRegularExpression", "QSet", "QString",
               "QStringList", "QTimer", "QUrl", "QVariant"],
    "QtGui": ["QColor", "QFont", "QImage", "QPainter", "QPixmap"],
    "QtWidgets": ["QApplication", "QHBoxLayout", "QLabel", "QPushButton", "QVBoxLayout", "QWidget"],
    "QtNetwork": ["QNetworkAccessManager", "QNetworkReply", "QNetworkRequest", "QTcpSocket"],
}
PREFIX_QCORO = {"QtCore": ["QCoroSignal", "QCoroTask", "QCoroTimer"], "QtNetwork": ["QCoroNetworkReply"]}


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


def split_flags(command):
    """(definitions, include options, other options) of a clang command without its file."""
    defines, includes, other = [], [], []
    args = command[1:-1]
    i = 0
    while i < len(args):
        a = args[i]
        if a in ("-isystem", "-I", "-iquote") and i + 1 < len(args):
            includes += [a, args[i + 1]]
            i += 2
            continue
        if a.startswith("-D"):
            defines.append(a)
        elif a.startswith(("-I", "-isystem")):
            includes.append(a)
        else:
            other.append(a)
        i += 1
    return defines, includes, other


def prefix_headers(includes):
    dirs = [a for a in includes if not a.startswith("-")] + [a[2:] for a in includes if a.startswith("-I")]
    modules = [m for m in PREFIX_QT if any(d.rstrip("/").endswith("/" + m) for d in dirs)]
    headers = list(PREFIX_STD)
    if "QtCore" in modules:
        for m in modules:
            headers += PREFIX_QT[m]
        if any(d.rstrip("/").endswith("/qcoro6") for d in dirs):
            for m in modules:
                headers += PREFIX_QCORO.get(m, [])
        headers.append("nlohmann/json.hpp")
    return tuple(modules), headers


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

    # Groups of units that can share a prefix: same Qt modules, same options.
    groups = {}
    for unit in units:
        defines, includes, other = split_flags(unit[1])
        modules, headers = prefix_headers(includes)
        groups.setdefault((modules, tuple(other)), []).append((unit, defines, includes, headers))

    workdir = tempfile.TemporaryDirectory(prefix="syntax_check-")
    prefixes = []  # (pch file, build command, units)
    for n, ((modules, other), members) in enumerate(sorted(groups.items())):
        if len(members) < PREFIX_MIN_UNITS:
            prefixes.append((None, None, [m[0] for m in members]))
            continue
        # Only the definitions every unit of the group has: the prefix must not define what a unit does not.
        common = [d for d in members[0][1] if all(d in m[1] for m in members)]
        header = os.path.join(workdir.name, f"prefix{n}.h")
        with open(header, "w") as f:
            f.writelines(f"#include <{h}>\n" for h in members[0][3])
        pch = header + ".pch"
        build = [clangxx, "-w", *[a for a in other if a != "-fsyntax-only"], *common, *members[0][2],
                 "-fpch-instantiate-templates", "-x", "c++-header", header, "-o", pch]
        prefixes.append((pch, build, [m[0] for m in members]))

    def make_prefix(prefix):
        pch, build, _ = prefix
        if not build:
            return None
        return pch if subprocess.run(build, capture_output=True).returncode == 0 else None

    def run(command, directory):
        return subprocess.run(command, cwd=directory, capture_output=True, text=True)

    def check(job):
        (name, command, directory), pch = job
        if pch:
            r = run(command[:-1] + ["-include-pch", pch, command[-1]], directory)
            if r.returncode == 0:
                return name, 0, ""
        r = run(command, directory)
        return name, r.returncode, r.stderr

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        built = list(pool.map(make_prefix, prefixes))
        jobs_ = [(unit, pch) for pch, (_, _, members) in zip(built, prefixes) for unit in members]
        for name, code, errors in pool.map(check, jobs_):
            if code != 0:
                failed += 1
                print("FAILED:", name)
                print(errors[-6000:])
    shared = sum(len(p[2]) for p, pch in zip(prefixes, built) if pch)
    print(f"{len(units) - failed} of {len(units)} units compile with {clangxx}"
          f" ({shared} with one of {sum(1 for pch in built if pch)} shared prefixes)")
    workdir.cleanup()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
