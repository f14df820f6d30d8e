#!/usr/bin/env python3
"""Holds the runtime's layer order (runtime/layers.txt) against the #include lines.

Each non-comment line of the order file is one layer, bottom first; it names folders
(paths under the top folder). A source file belongs to the folder with the longest
matching path. A file may include:
  - any header of its own folder;
  - the public headers of a folder in a lower layer, or of a folder to the left of its
    own on the same line (so the order is total and the folders can form no loop);
  - never another folder's private header (a name ending in _internal.h).
Folders under `above:` lines (the game, the translator) sit above the whole runtime and
include only its public headers.

Run: python3 tools/layers/check_layers.py [top folder]   (default: the repository)
Prints one line per violation (file:line: the include and the rule) and exits 1 if any.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_ENDINGS = (".cpp", ".h")


def read_order(path):
    """-> (rank of each folder, runtime folder list, above folder list)."""
    rank = {}
    above = []
    position = 0
    with open(path, encoding="utf-8") as order:
        for number, raw in enumerate(order, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            if line.startswith("above:"):
                above.extend(line[len("above:"):].split())
                continue
            for folder in line.split():
                if folder in rank:
                    sys.exit(f"{path}:{number}: {folder} is named twice")
                rank[folder] = position
                position += 1
    return rank, above


def folder_of(path, folders):
    """The longest listed folder that holds path, or None."""
    best = None
    for folder in folders:
        if path == folder:  # a single file named in the order (the umbrella header)
            return folder
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def layer_names(path):
    """Folder -> the number of its layer line (for messages)."""
    names = {}
    layer = 0
    with open(path, encoding="utf-8") as order:
        for raw in order:
            line = raw.split("#", 1)[0].strip()
            if not line or line.startswith("above:"):
                continue
            layer += 1
            for folder in line.split():
                names[folder] = layer
    return names


def is_private(header):
    return os.path.basename(header).endswith("_internal.h")


def check_tree(top, order_path=None):
    """-> list of violation messages for the tree under top."""
    order_path = order_path or os.path.join(top, "runtime", "layers.txt")
    rank, above = read_order(order_path)
    layer = layer_names(order_path)
    runtime_folders = list(rank)
    problems = []
    roots = sorted({f.split("/", 1)[0] for f in runtime_folders + above})
    files = []
    for root in roots:
        for dirpath, _dirs, names in os.walk(os.path.join(top, root)):
            for name in names:
                if name.endswith(SOURCE_ENDINGS):
                    files.append(os.path.relpath(os.path.join(dirpath, name), top))
    for path in sorted(files):
        path = path.replace(os.sep, "/")
        own_above = folder_of(path, above) if folder_of(path, runtime_folders) is None else None
        own = folder_of(path, runtime_folders)
        if own is None and own_above is None:
            if path.startswith("runtime/"):
                problems.append(f"{path}:1: the file is in no folder of the layer order "
                                f"(add its folder to runtime/layers.txt)")
            continue
        with open(os.path.join(top, path), encoding="utf-8", errors="replace") as source:
            for number, text in enumerate(source, 1):
                match = INCLUDE.match(text)
                if not match:
                    continue
                header = match.group(1)
                target = folder_of(header, runtime_folders)
                if target is None:
                    if header.startswith("runtime/"):
                        problems.append(f"{path}:{number}: includes {header}, which is in no "
                                        f"folder of the layer order")
                    continue
                where = f"{path}:{number}: includes {header}"
                if own_above is not None:
                    if is_private(header):
                        problems.append(f"{where}: {own_above} sits above the runtime and "
                                        f"includes only its public headers")
                    continue
                if target == own:
                    continue
                if is_private(header):
                    problems.append(f"{where}: a private header of {target}; only {target} "
                                    f"itself may include it")
                elif rank[target] > rank[own]:
                    if layer[target] == layer[own]:
                        rule = (f"{own} and {target} share layer {layer[own]} and {target} "
                                f"stands to its right: a folder includes only those to its left")
                    else:
                        rule = (f"{own} (layer {layer[own]}) may not include {target} "
                                f"(layer {layer[target]}, above it)")
                    problems.append(f"{where}: {rule}")
    return problems


def main(argv):
    top = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    problems = check_tree(os.path.normpath(top))
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) break the layer order (runtime/layers.txt)")
        return 1
    print("includes follow the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
