#!/usr/bin/env python3
"""Fails when a source includes a header of a layer above its own.

The layers, bottom to top, are the folders of src/ in the order below; a file
may include headers of its own folder and of the folders before it. Tests in
tests/<folder>/ keep the rule of that folder. src/main.cpp stands on top.

    check_includes.py ROOT           check the tree at ROOT
    check_includes.py --self-test    prove that an upward include is caught
"""
import pathlib
import re
import sys
import tempfile

LAYERS = ["base", "workbook", "db", "import", "feed", "excel", "catalogue", "run", "gui"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of_include(path):
    top = path.split("/", 1)[0]
    return LAYERS.index(top) if top in LAYERS and "/" in path else None


def layer_of_file(relative):
    parts = relative.parts
    if parts[0] == "src" and len(parts) == 2:
        return len(LAYERS)  # main.cpp
    if parts[0] in ("src", "tests") and len(parts) > 2 and parts[1] in LAYERS:
        return LAYERS.index(parts[1])
    return None


def violations(root):
    found = []
    for top in ("src", "tests"):
        for file in sorted((root / top).rglob("*")):
            if file.suffix not in (".h", ".cpp") or "data" in file.parts:
                continue
            relative = file.relative_to(root)
            own = layer_of_file(relative)
            if own is None:
                continue
            for included in INCLUDE.findall(file.read_text(encoding="utf-8")):
                target = layer_of_include(included)
                if target is not None and target > own:
                    found.append(f"{relative}: includes {included} ({LAYERS[target]} stands above "
                                 f"{LAYERS[own] if own < len(LAYERS) else 'main'})")
    return found


def self_test():
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        (root / "src/db").mkdir(parents=True)
        (root / "src/run").mkdir(parents=True)
        (root / "src/run/Run.h").write_text("#pragma once\n")
        (root / "src/db/Good.cpp").write_text('#include "base/RunLog.h"\n#include "db/Query.h"\n')
        if violations(root):
            return "a downward include was reported"
        (root / "src/db/Bad.cpp").write_text('#include "run/Run.h"\n')
        if len(violations(root)) != 1:
            return "an upward include was not reported"
    return None


def main():
    if sys.argv[1:] == ["--self-test"]:
        problem = self_test()
        print(problem or "an upward include is caught")
        return 1 if problem else 0
    found = violations(pathlib.Path(sys.argv[1]))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
