#!/usr/bin/env python3
"""Checks that every source folder includes only itself and the folders below it.

The graph comes from the build (build/layers.txt, written by cmake/Layers.cmake), so the rule
has one definition: the links each layer declares. The compiler already rejects most upward
includes through the per-layer include roots; this check also covers headers no target compiles
and prints the graph for the record.

usage: check-layers.py [build-dir]
"""
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/')


def read_graph(path):
    graph = {}
    for line in path.read_text().splitlines():
        if not line.strip():
            continue
        folder, _, below = line.partition(":")
        graph[folder.strip()] = below.split()
    return graph


def reachable(graph, folder):
    seen, todo = set(), list(graph.get(folder, []))
    while todo:
        f = todo.pop()
        if f in seen:
            continue
        seen.add(f)
        todo.extend(graph.get(f, []))
    return seen


def main():
    root = Path(__file__).resolve().parent.parent
    build = Path(sys.argv[1]) if len(sys.argv) > 1 else root / "build"
    graph_file = build / "layers.txt"
    if not graph_file.is_file():
        print(f"check-layers: {graph_file} not found; configure the build first", file=sys.stderr)
        return 2
    graph = read_graph(graph_file)
    faults = []
    for folder in graph:
        if folder in reachable(graph, folder):
            faults.append(f"{folder}: the layer graph has a cycle through it")
    top_folders = {p.name for p in root.iterdir() if p.is_dir()}
    for folder in graph:
        allowed = reachable(graph, folder) | {folder}
        for source in sorted((root / folder).glob("*")):
            if source.suffix not in (".h", ".cpp", ".inc"):
                continue
            for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
                m = INCLUDE.match(line)
                if m and m.group(1) in top_folders and m.group(1) not in allowed:
                    faults.append(f"{folder}/{source.name}:{number}: includes {m.group(1)}/ "
                                  f"({folder} sees {', '.join(sorted(allowed))})")
    for folder, below in graph.items():
        print(f"{folder:10} -> {' '.join(below) if below else '(nothing)'}")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"check-layers: {len(faults)} upward include(s) or cycle(s)", file=sys.stderr)
        return 1
    print("check-layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
