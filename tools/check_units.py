#!/usr/bin/env python3
"""Lists the units of src/ with their includes and checks that they depend one way.

A unit is a header and its source file of one base name in one folder (a header or a source file
alone is a unit too). An include of a header of another unit is an edge between the units. The
check fails when
  - units depend on each other in a loop (a strongly connected set of more than one unit), or
  - a unit includes a unit of a folder that stands higher in the folder order, or of a different
    folder of the same rank.
The folder order is read from tools/unit_layers.txt: one rank a line, lowest first; folders on one
line share a rank and may not include each other. A file belongs to the longest folder named there
that holds it; a folder of src/ that holds files and is named nowhere is an error.

  check_units.py                 check src/, list the faults, exit 1 when there are any
  check_units.py --report        also print every unit with the units it includes, and the loops
  check_units.py --src DIR --layers FILE   check another tree (the fixture tests do)
With the default src/, the tools' tree (tools/: the command-line tools' mains and bodies) is
checked with it, as the folder "tools" of the order; nothing of src/ may include it.
"""

import argparse
import os
import re
import sys
from collections import defaultdict, deque

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
TOOLS = 'tools'  # the folder of the order that the tools' tree stands for
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.c')


def read_layers(path):
    """Returns {folder: rank} from the order file (blank lines and # comments skipped)."""
    ranks = {}
    rank = 0
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].split()
            if not line:
                continue
            for folder in line:
                folder = folder.strip('/')
                if folder in ranks:
                    raise SystemExit(f'{path}: folder {folder} named twice')
                ranks[folder] = rank
            rank += 1
    return ranks


def unit_of(rel_path):
    """'windows/main/zakladki.cpp' -> 'windows/main/zakladki'."""
    return os.path.splitext(rel_path)[0]


def folder_of(unit, ranks):
    """The longest folder of the order that holds the unit, or None."""
    parts = unit.split('/')[:-1]
    while parts:
        candidate = '/'.join(parts)
        if candidate in ranks:
            return candidate
        parts.pop()
    return None


def scan(src, tools=None):
    """Returns ({unit: [files]}, {unit: {included unit: first 'file:line'}}).

    With tools, the files of that tree are units too, named "tools/..."; their includes are written
    from src/ or from the tools tree, and nothing of src/ may include them."""
    files = defaultdict(list)
    raw = []
    roots = [(src, '')] + ([(tools, TOOLS + '/')] if tools else [])
    for top, prefix in roots:
        for root, dirs, names in os.walk(top):
            dirs.sort()
            for name in sorted(names):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(root, name)
                rel = prefix + os.path.relpath(path, top).replace(os.sep, '/')
                files[unit_of(rel)].append(rel)
                with open(path, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m:
                            raw.append((rel, number, m.group(1)))
    known = {rel for unit_files in files.values() for rel in unit_files}
    edges = defaultdict(dict)
    unresolved = []
    for rel, number, target in raw:
        # Includes are written from src/; one beside the including file is taken too.
        beside = os.path.normpath(os.path.join(os.path.dirname(rel), target)).replace(os.sep, '/')
        in_tools = f'{TOOLS}/{target}'
        if target in known:
            resolved = target
        elif beside in known:
            resolved = beside
        elif rel.startswith(TOOLS + '/') and in_tools in known:
            resolved = in_tools
        else:
            unresolved.append(f'{rel}:{number}: "{target}" is no file of src/')
            continue
        a, b = unit_of(rel), unit_of(resolved)
        if a != b:
            edges[a].setdefault(b, f'{rel}:{number}')
    return files, edges, unresolved


def loops(units, edges):
    """Strongly connected sets of more than one unit (Tarjan, without recursion)."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = 0
    for start in units:
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                members = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    members.append(member)
                    if member == node:
                        break
                if len(members) > 1:
                    result.append(sorted(members))
    return sorted(result, key=lambda m: (-len(m), m))


def shortest_cycle(members, edges):
    """One shortest loop through the first member, kept inside the set, for the report."""
    inside = set(members)
    start = members[0]
    previous = {start: None}
    queue = deque([start])
    while queue:
        node = queue.popleft()
        for child in sorted(edges.get(node, ())):
            if child == start:
                path = [node]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [start]
            if child in inside and child not in previous:
                previous[child] = node
                queue.append(child)
    return members


def check(src, layers_path, report=False, out=sys.stdout, tools=None):
    ranks = read_layers(layers_path)
    files, edges, unresolved = scan(src, tools)
    units = sorted(files)
    faults = []

    homeless = sorted({u.rsplit('/', 1)[0] if '/' in u else '.' for u in units
                       if folder_of(u, ranks) is None})
    for folder in homeless:
        faults.append(f'folder {folder} is not in the folder order ({layers_path})')

    upward = []
    for a in units:
        fa = folder_of(a, ranks)
        for b, where in sorted(edges.get(a, {}).items()):
            fb = folder_of(b, ranks)
            if fa is None or fb is None or fa == fb:
                continue
            if ranks[fb] > ranks[fa]:
                upward.append(f'{where}: {a} includes {b}: {fb} stands above {fa}')
            elif ranks[fb] == ranks[fa]:
                upward.append(f'{where}: {a} includes {b}: {fb} and {fa} share a rank')
    faults += [f'upward include: {u}' for u in upward]

    cycles = loops(units, edges)
    for members in cycles:
        path = shortest_cycle(members, edges)
        faults.append(f'loop of {len(members)} units: {", ".join(members)}\n'
                      f'    for example {" -> ".join(path)}')
    faults += [f'unknown include: {u}' for u in unresolved]

    if report:
        by_folder = defaultdict(list)
        for u in units:
            by_folder[folder_of(u, ranks) or '(no folder)'].append(u)
        order = sorted(by_folder, key=lambda f: (ranks.get(f, 10**6), f))
        print(f'{len(units)} units, {sum(len(e) for e in edges.values())} edges', file=out)
        for folder in order:
            rank = ranks.get(folder)
            print(f'\n[{folder}] rank {rank}, {len(by_folder[folder])} units', file=out)
            for u in by_folder[folder]:
                lines = sum(_count_lines(_path_of(f, src, tools)) for f in files[u])
                deps = sorted(edges.get(u, {}))
                print(f'  {u} ({lines} lines) -> {" ".join(deps) if deps else "-"}', file=out)
        print(f'\n{len(cycles)} loop(s)', file=out)
        for members in cycles:
            print(f'  {len(members)} units: {" ".join(members)}', file=out)
        print('', file=out)

    if faults:
        print(f'check_units: {len(faults)} fault(s) in {src}{" and " + tools if tools else ""}', file=out)
        for fault in faults:
            print(f'  {fault}', file=out)
        return 1
    trees = f'{src} and {tools}' if tools else src
    print(f'check_units: {len(units)} units of {trees} depend one way', file=out)
    return 0


def _path_of(rel, src, tools):
    if tools and rel.startswith(TOOLS + '/'):
        return os.path.join(tools, rel[len(TOOLS) + 1:])
    return os.path.join(src, rel)


def _count_lines(path):
    with open(path, 'rb') as f:
        return sum(1 for _ in f)


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    top = os.path.dirname(here)
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--src', default=os.path.join(top, 'src'), help='the tree to check')
    parser.add_argument('--tools', help='the tools\' tree, checked with it as folder "tools" '
                        '(default: tools/ beside the default src/)')
    parser.add_argument('--layers', default=os.path.join(here, 'unit_layers.txt'),
                        help='the folder order, lowest first')
    parser.add_argument('--report', action='store_true',
                        help='print every unit, what it includes and the loops')
    args = parser.parse_args(argv)
    tools = args.tools
    if tools is None and os.path.abspath(args.src) == os.path.join(top, 'src'):
        tools = here
    return check(args.src, args.layers, report=args.report, tools=tools)


if __name__ == '__main__':
    sys.exit(main())
