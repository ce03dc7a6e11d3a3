#!/usr/bin/env python3
"""Fails when an include or a CMake link runs up a floor, sideways between folders of one
floor, or in a circle between folders.

Floors, lowest first: the platform layers; the toolkit, media I/O, the DIB classes and the
plug-in manager; the engine core, and the model import that the program and the converter
share; the plug-ins' shared classes; the plug-ins, the program and the converter. Build-time tools may use anything below them. Within the platform floor the
layers build on one another, so there only circles are refused.

The program's folders are floors of their own within its floor, by role, lowest first: base,
show, render, controls, dialogs, windows, shell, then the program's host tool (scenebank) and
the folder's own CMake file that puts them together.

Only the program, the converter and the platform layer of their dialogs (platform/uiservices)
link Qt.
"""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
SOURCE_EXT = (".h", ".hpp", ".cpp", ".c", ".inl")
FLOORS = [
    ("platform/", 0),
    ("toolkit", 1), ("mediaio", 1), ("dib", 1), ("pluginmanager", 1),
    ("core", 2), ("converter/import", 2),
    ("plugins/common", 3),
    ("plugins/", 4), ("converter", 4),
    ("app/base", 4.1), ("app/show", 4.2), ("app/render", 4.3), ("app/controls", 4.4),
    ("app/dialogs", 4.5), ("app/windows", 4.6), ("app/shell", 4.7), ("app/scenebank", 4.8), ("app", 4.9),
    ("tools", 5),
]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def folder_of(rel):
    """The folder a file belongs to: platform/<layer>, plugins/<plug-in>, or a top folder."""
    parts = rel.split("/")
    if parts[:2] == ["converter", "import"]:
        return "converter/import"
    if parts[0] == "app" and len(parts) > 2:
        return "app/" + parts[1]
    if parts[0] in ("platform", "plugins") and (len(parts) > 2 or (len(parts) == 2 and os.path.isdir(os.path.join(ROOT, rel)))):
        return parts[0] + "/" + parts[1]
    return parts[0]


def floor_of(folder):
    for prefix, floor in FLOORS:
        if folder == prefix.rstrip("/") or (prefix.endswith("/") and folder.startswith(prefix)):
            return floor
    return None


def source_files():
    for prefix, _ in FLOORS:
        top = os.path.join(ROOT, prefix.split("/")[0])
        if not os.path.isdir(top):
            continue
        for dirpath, _, names in os.walk(top):
            for name in names:
                yield os.path.relpath(os.path.join(dirpath, name), ROOT)


def main():
    files = sorted(set(f for f in source_files() if floor_of(folder_of(f)) is not None))
    by_suffix = {}
    for f in files:
        if f.endswith(SOURCE_EXT):
            parts = f.split("/")
            for i in range(len(parts)):
                by_suffix.setdefault("/".join(parts[i:]), []).append(f)

    edges = {}  # (from folder, to folder) -> first place seen

    def add(src, dst, where):
        if src != dst:
            edges.setdefault((src, dst), where)

    for f in files:
        if not f.endswith(SOURCE_EXT):
            continue
        here = folder_of(f)
        with open(os.path.join(ROOT, f), encoding="utf-8", errors="replace") as fh:
            text = fh.read()
        for name in INCLUDE.findall(text):
            name = os.path.normpath(os.path.join(os.path.dirname(f), name)) if name.startswith("..") else name
            candidates = by_suffix.get(name) or by_suffix.get(os.path.normpath(name))
            if not candidates:
                continue  # a system or generated header
            own = [c for c in candidates if folder_of(c) == here]
            if not own:
                # the program's folders include one another by bare name
                own = [c for c in candidates if c.split("/")[0] == f.split("/")[0]] if f.startswith("app/") else []
                if len({folder_of(c) for c in own}) > 1:
                    own = []
            target = own[0] if own else candidates[0]
            if not own and len({folder_of(c) for c in candidates}) > 1:
                print(f"{f}: \"{name}\" names headers in several folders: "
                      + ", ".join(sorted({folder_of(c) for c in candidates})))
                edges.setdefault(("?", "?"), f)
                continue
            add(here, folder_of(target), f"{f}: #include \"{name}\"")

    # CMake: which folder makes which target, and what each folder's targets link.
    made = {}
    links = []
    guard = re.compile(r"if\s*\(\s*TARGET\b", re.I)
    failures = []
    for f in files:
        if os.path.basename(f) != "CMakeLists.txt" and not f.endswith(".cmake"):
            continue
        with open(os.path.join(ROOT, f), encoding="utf-8") as fh:
            text = re.sub(r"#[^\n]*", "", fh.read())
        for m in re.finditer(r"add_(?:library|executable)\s*\(\s*([\w.-]+)", text):
            made[m.group(1)] = folder_of(f)
        for m in re.finditer(r"target_link_libraries\s*\(\s*([\w.-]+)([^)]*)\)", text):
            for word in m.group(2).split():
                links.append((f, word))
        # Sources and include folders named by path are arrows too.
        for m in re.finditer(r"(\$\{CMAKE_SOURCE_DIR\}/|\$\{CMAKE_CURRENT_SOURCE_DIR\}/|(?<![\w/$}])\.\./)([\w./-]+)", text):
            base = ROOT if m.group(1).startswith("${CMAKE_SOURCE_DIR}") else os.path.join(ROOT, os.path.dirname(f))
            path = os.path.relpath(os.path.normpath(os.path.join(base, ("../" if m.group(1) == "../" else "") + m.group(2))), ROOT)
            if not path.startswith("..") and floor_of(folder_of(path)) is not None:
                add(folder_of(f), folder_of(path), f"{f}: names {path}")
        if guard.search(text):
            failures.append(f"{f}: a link or dependency guarded by if(TARGET ...) depends on folder order")
    for f, word in links:
        if word in made:
            add(folder_of(f), made[word], f"{f}: links {word}")
        # Qt stays at the edge: the program, the converter and the layer of their dialogs.
        if word.startswith("Qt6::") or made.get(word) == "platform/uiservices":
            here = folder_of(f)
            if here not in ("app", "converter", "platform/uiservices") and not here.startswith("app/"):
                failures.append(f"{f}: links {word}: only the program and the converter use Qt")

    for (src, dst), where in sorted(edges.items()):
        if src == "?":
            failures.append(f"{where}: ambiguous include")
            continue
        fs, fd = floor_of(src), floor_of(dst)
        if fd > fs:
            failures.append(f"{where}: {src} (floor {fs}) reaches up to {dst} (floor {fd})")
        elif fd == fs and fs != 0 and not (fs == 5):
            failures.append(f"{where}: {src} reaches sideways to {dst} on its own floor")

    # Circles between folders.
    graph = {}
    for (src, dst) in edges:
        if src != "?":
            graph.setdefault(src, set()).add(dst)
    state = {}

    def visit(node, path):
        state[node] = 1
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                cycle = path[path.index(nxt):] + [nxt]
                failures.append("circle: " + " -> ".join(cycle) + f" ({edges[(node, nxt)]})")
            elif nxt not in state:
                visit(nxt, path + [nxt])
        state[node] = 2

    for node in sorted(graph):
        if node not in state:
            visit(node, [node])

    for line in failures:
        print(line)
    if failures:
        print(f"{len(failures)} arrow(s) break the floors")
        return 1
    print(f"floors hold: {len(edges)} arrows between {len(graph)} folders")
    return 0


if __name__ == "__main__":
    sys.exit(main())
