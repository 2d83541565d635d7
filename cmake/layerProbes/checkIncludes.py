#!/usr/bin/env python3
"""Reads the includes of the tree's sources and refuses the ones that the
layers' include roots cannot: an include relative to the including file that
climbs out of what its layer sees, and an include across areas that the area
rules forbid (cmake/qzLayers.cmake).

  checkIncludes.py <tree> [--layer <layer>=<path>,...]... [--rule "<row>"]... [--rules <file>]
  checkIncludes.py --self-test [--layer ...]... [--rule ...]... [--rules <file>]

A rules file holds one of these per line: "layer <layer>=<path>,..." or a row.

A layer's sources are the folder of its name; what it sees are the paths of
its include root. A rule row is "only <folder> <area>..." (the folder may
include, of its sibling areas, only those named) or "top <folder> <area>..."
(no area of the folder includes the named ones, nor one of them another).
Prints one line per refused include and exits 1 when there is any.
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = ('.cpp', '.c', '.h', '.inc')


def parse(argv):
    layers, rules, rest = {}, [], []
    argv = list(argv)
    i = 0
    while i < len(argv):
        if argv[i] == '--rules':
            with open(argv[i + 1], encoding='utf-8') as f:
                lines = [line.split(None, 1) for line in f if line.strip()]
            expanded = []
            for kind, row in lines:
                expanded += ['--layer', row.strip()] if kind == 'layer' else ['--rule', f'{kind} {row.strip()}']
            argv[i:i + 2] = expanded
            continue
        if argv[i] == '--layer':
            name, paths = argv[i + 1].split('=', 1)
            layers[name] = [p for p in paths.split(',') if p]
            i += 2
        elif argv[i] == '--rule':
            kind, folder, *areas = argv[i + 1].split()
            if kind not in ('only', 'top'):
                sys.exit(f'checkIncludes: unknown rule kind {kind!r} in {argv[i + 1]!r}')
            rules.append((kind, folder.strip('/'), areas))
            i += 2
        else:
            rest.append(argv[i])
            i += 1
    return layers, rules, rest


def within(path, folder):
    return path == folder or path.startswith(folder + '/')


def area_of(path, folder):
    """The area of `path` directly under `folder`, or None."""
    if not path.startswith(folder + '/'):
        return None
    parts = path[len(folder) + 1:].split('/')
    return parts[0] if len(parts) > 1 else None


def resolve(tree, source, include, rules):
    """The tree path an include names, and whether it is relative to the file."""
    here = os.path.dirname(source)
    beside = os.path.normpath(os.path.join(here, include)).replace(os.sep, '/')
    if '..' in include.split('/') or os.path.isfile(os.path.join(tree, beside)):
        return beside, True
    # The folders of "top" rules are include directories of their module.
    for kind, folder, _ in rules:
        if kind == 'top' and within(source, folder):
            path = f'{folder}/{include}'
            if os.path.isfile(os.path.join(tree, path)):
                return path, False
    return os.path.normpath(include).replace(os.sep, '/'), False


def refusals(tree, layers, rules):
    folders = {name for name in layers} | {folder for _, folder, _ in rules}
    folders = sorted(f for f in folders if not any(f != g and within(f, g) for g in folders))
    found = []
    for top in folders:
        for directory, _, files in os.walk(os.path.join(tree, top)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(directory, name)
                source = os.path.relpath(full, tree).replace(os.sep, '/')
                with open(full, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m:
                            found += check(tree, source, number, m.group(1), layers, rules)
    return sorted(set(found))


def check(tree, source, number, include, layers, rules):
    where = f'{source}:{number}: "{include}"'
    target, relative = resolve(tree, source, include, rules)
    found = []
    layer = source.split('/')[0]
    if relative and layer in layers and not any(within(target, p) for p in layers[layer]):
        found.append(f'{where} climbs out of layer {layer} to {target}, which it does not see')
    for kind, folder, areas in rules:
        if kind == 'top':
            theirs = area_of(target, folder)
            if theirs in areas and area_of(source, folder) != theirs:
                found.append(f'{where} reaches into {folder}/{theirs}, which includes only downward: '
                             f'no other area of {folder} includes it')
        elif within(source, folder):
            parent, own = folder.rsplit('/', 1)
            theirs = area_of(target, parent)
            if theirs is not None and theirs != own and theirs not in areas:
                allowed = ', '.join(areas) or 'none'
                found.append(f'{where} uses area {parent}/{theirs}; {folder} may use of its siblings: {allowed}')
    return found


# Each case: the files of a small tree (path: text) and the refusal expected
# for it ("" when it passes), as a piece of the message.
SELF_TEST_CASES = [
    ('a relative include out of the utilities',
     {'utilities/a.cpp': '#include "../source/qzoxkai/frame/tTaskMutexLock.h"\n'},
     'climbs out of layer utilities to source/qzoxkai/frame/tTaskMutexLock.h'),
    ('a relative include out of the host binding',
     {'hostbinding/a.cpp': '#include "../source/qzoxkai/text/oxkstringPack.h"\n'},
     'climbs out of layer hostbinding'),
    ('a relative include down to the utilities',
     {'source/qzoxkai/tasks/a.cpp': '#include "../../../utilities/statusRecord.h"\n'}, ''),
    ('an include beside the file',
     {'utilities/a.cpp': '#include "b.h"\n', 'utilities/b.h': ''}, ''),
    ('the text including the frame',
     {'source/qzoxkai/text/a.cpp': '#include "source/qzoxkai/frame/oxkframe.h"\n'},
     'uses area source/qzoxkai/frame; source/qzoxkai/text may use of its siblings: none'),
    ('a new area on the frame, the text and the lower layers',
     {'source/qzoxkai/store/a.cpp': '#include "source/qzoxkai/frame/oxkframe.h"\n'
                                    '#include "source/qzoxkai/text/oxkstringPack.h"\n'
                                    '#include "source/qzoxkai/store/b.h"\n'
                                    '#include "hostbinding/hostStrings.h"\n'}, ''),
    ('a new area using another one',
     {'source/qzoxkai/store/a.cpp': '#include "source/qzoxkai/devices/b.h"\n'},
     'uses area source/qzoxkai/devices; source/qzoxkai/store may use of its siblings: frame, text'),
    ('a new area using another one by a relative path',
     {'source/qzoxkai/calibration/a.cpp': '#include "../devices/b.h"\n'},
     'uses area source/qzoxkai/devices'),
    ('a lower stand-in area including a top one',
     {'standins/qzvyxfu/src/tasks/a.cpp': '#include "store/b.h"\n',
      'standins/qzvyxfu/src/store/b.h': ''},
     'reaches into standins/qzvyxfu/src/store, which includes only downward'),
    ('a top stand-in area including another',
     {'standins/qzvyxfu/src/devices/a.cpp': '#include "../calibration/b.h"\n'},
     'reaches into standins/qzvyxfu/src/calibration'),
    ('a top stand-in area including downward',
     {'standins/qzvyxfu/src/store/a.cpp': '#include "tasks/taskModel.h"\n#include "b.h"\n',
      'standins/qzvyxfu/src/tasks/taskModel.h': '', 'standins/qzvyxfu/src/store/b.h': ''}, ''),
]


def self_test(layers, rules):
    failures = 0
    for title, files, expected in SELF_TEST_CASES:
        with tempfile.TemporaryDirectory() as tree:
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
                with open(os.path.join(tree, path), 'w') as f:
                    f.write(text)
            found = refusals(tree, layers, rules)
        if expected:
            ok = len(found) == 1 and expected in found[0]
        else:
            ok = not found
        print(f'{"ok  " if ok else "FAIL"} {title}: {found[0] if found else "passes"}')
        if not ok:
            failures += 1
            print(f'     expected {expected or "no refusal"!r}, got {found}')
    return failures


def main():
    layers, rules, rest = parse(sys.argv[1:])
    if rest == ['--self-test']:
        sys.exit(1 if self_test(layers, rules) else 0)
    if len(rest) != 1:
        sys.exit(__doc__)
    found = refusals(rest[0], layers, rules)
    for line in found:
        print(line)
    print(f'{len(found)} include(s) refused' if found else 'every include keeps to its layer and area')
    sys.exit(1 if found else 0)


if __name__ == '__main__':
    main()
