#!/usr/bin/env python3
"""Lists what the catalogue library still needs at link time from the libraries with widgets.

For every object of the catalogue library, the symbols it leaves undefined that no widget-free
core library (platform, session, forms and retrieval cores) and no catalogue object defines, but
a library with widgets does: the ties that keep the catalogue's test program from linking without
QtWidgets. Nothing printed means the catalogue needs only the cores.

  catalogue_link_needs.py [BUILD_DIR]     (default: build)
"""

import collections
import os
import subprocess
import sys

CORES = ['platform/libzuva_platform_core.a', 'session/libzuva_session_core.a',
         'forms/libzuva_forms_core.a', 'retrieval/libzuva_retrieval_core.a',
         'catalogue/libzuva_catalogue.a']
WIDGET_LIBS = ['platform/libzuva_platform.a', 'session/libzuva_session.a', 'forms/libzuva_forms.a',
               'retrieval/libzuva_retrieval.a', 'printer/libzuva_printer.a',
               'windows/libzuva_windows.a']


def symbols(lib, undefined):
    """{object: {demangled symbol}} of the defined or the undefined symbols of a static library."""
    args = ['nm', '-C', '-A', '-u' if undefined else '--defined-only', lib]
    out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
    found = collections.defaultdict(set)
    for line in out.splitlines():
        parts = line.split(':', 2)
        if len(parts) < 3:
            continue
        obj, rest = parts[1], parts[2].strip()
        if undefined:
            if 'U ' in rest:
                found[obj].add(rest[rest.index('U ') + 2:])
        else:
            fields = rest.split(' ', 2)
            if len(fields) == 3 and fields[1] not in 'Uw':
                found[obj].add(fields[2])
    return found


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else 'build'
    src = os.path.join(build, 'src')
    defined = set()
    for lib in CORES:
        for names in symbols(os.path.join(src, lib), False).values():
            defined |= names
    owner = {}
    for lib in WIDGET_LIBS:
        for obj, names in symbols(os.path.join(src, lib), False).items():
            for name in names:
                owner.setdefault(name, os.path.dirname(lib) + '/' + obj)
    needs = 0
    for obj, names in sorted(symbols(os.path.join(src, 'catalogue/libzuva_catalogue.a'), True).items()):
        missing = sorted(n for n in names if n not in defined and n in owner)
        if missing:
            print(obj)
            for name in missing:
                print(f'    {owner[name]}: {name}')
            needs += len(missing)
    return 1 if needs else 0


if __name__ == '__main__':
    sys.exit(main())
