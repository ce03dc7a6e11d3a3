#!/usr/bin/env python3
"""Fails when a test folder uses another test folder's files.

A test folder is a folder under tests/ with its own CMakeLists.txt (one test program each).
Its files may include their own folder's files and tests/support's, nothing of another test
folder: a fixture two folders share lives in tests/support, so that changing one folder's
tests never breaks another's. Checked are the C++ includes, by relative path and by bare
name, and every path into tests/ that a folder's CMakeLists.txt names (include folders,
sources, data).
"""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
TESTS = os.path.join(ROOT, "tests")
SUPPORT = "support"
SOURCE_EXT = (".h", ".hpp", ".cpp", ".c", ".inl")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include\s*"([^"]+)"', re.M)
# a path into the test tree as a CMake file spells it
CMAKE_PATH = re.compile(r'\$\{(?:CMAKE_SOURCE_DIR|PROJECT_SOURCE_DIR|CMAKE_CURRENT_SOURCE_DIR|CMAKE_CURRENT_LIST_DIR)\}'
                        r'(/[^\s")]*)?')


def rel(path):
    return os.path.relpath(path, TESTS).replace(os.sep, "/")


def test_folders():
    folders = set()
    for dirpath, _, names in os.walk(TESTS):
        r = rel(dirpath)
        if "CMakeLists.txt" in names and r != "." and r.split("/")[0] != SUPPORT:
            folders.add(r)
    return folders


def owner(path, folders):
    """The deepest test folder holding path, SUPPORT, or None outside both."""
    r = rel(path)
    if r.startswith(".."):
        return None
    if r == SUPPORT or r.startswith(SUPPORT + "/"):
        return SUPPORT
    parts = r.split("/")
    for i in range(len(parts), 0, -1):
        cand = "/".join(parts[:i])
        if cand in folders:
            return cand
    return None


def main():
    folders = test_folders()
    faults = []
    headers = {}  # path below a test folder -> files of that name, by bare-name lookups
    for dirpath, _, names in os.walk(TESTS):
        for name in names:
            if name.endswith(SOURCE_EXT):
                full = os.path.join(dirpath, name)
                parts = rel(full).split("/")
                for i in range(len(parts)):
                    headers.setdefault("/".join(parts[i:]), []).append(full)

    def allowed(here, target):
        there = owner(target, folders)
        return there is None or there == here or there == SUPPORT

    for dirpath, _, names in os.walk(TESTS):
        for name in sorted(names):
            if not name.endswith(SOURCE_EXT):
                continue
            path = os.path.join(dirpath, name)
            here = owner(path, folders)
            if here is None:
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for match in INCLUDE.finditer(text):
                inc = match.group(1)
                line = text.count("\n", 0, match.start()) + 1
                where = f"tests/{rel(path)}:{line}"
                beside = os.path.normpath(os.path.join(dirpath, inc))
                if os.path.exists(beside):
                    if not allowed(here, beside):
                        faults.append(f"{where}: includes {inc}, a file of tests/{owner(beside, folders)}")
                    continue
                found = headers.get(inc, [])
                if found and not any(owner(h, folders) in (here, SUPPORT) for h in found):
                    others = sorted({owner(h, folders) for h in found})
                    faults.append(f"{where}: includes {inc}, found only in tests/{', tests/'.join(others)}")

    for folder in sorted(folders):
        cmake = os.path.join(TESTS, folder, "CMakeLists.txt")
        with open(cmake, encoding="utf-8") as f:
            text = f.read()
        for match in CMAKE_PATH.finditer(text):
            var = match.group(0).split("}")[0][2:]
            tail = match.group(1) or ""
            base = os.path.join(TESTS, folder) if var.startswith("CMAKE_CURRENT") else ROOT
            target = os.path.normpath(base + tail)
            if target.startswith(TESTS + os.sep) and not allowed(folder, target):
                line = text.count("\n", 0, match.start()) + 1
                faults.append(f"tests/{folder}/CMakeLists.txt:{line}: uses {rel(target)}, "
                              f"a path of tests/{owner(target, folders)}")

    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} uses of another test folder's files; move what is shared to tests/support")
        return 1
    print(f"test folders: {len(folders)} checked, none uses another's files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
