#!/usr/bin/env python3
"""check_includes.py [--root DIR] [--table FILE] [--known FILE]

Reads every #include of the sources under ROOT/app/src, maps each file to its module and
fails on any include between modules that the table (modules.txt beside this script) does not
allow. The table is held to the layering rules too, so it cannot allow what they forbid.

The known violations (known_violations.txt beside this script) are includes the rules forbid
that the tree still has, one "INCLUDER -> INCLUDED" a line, paths under app/src. They are
reported but pass; a listed line that is no longer a forbidden include fails too, so the list
can only shrink.
"""

import argparse
import os
import re
import sys

KINDS = ("shared", "ui", "block", "page", "shell")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
# Sources that moc writes into the build folder, included at the end of a QObject's source.
GENERATED = re.compile(r"^moc_.*\.cpp$|\.moc$")


class Failure(Exception):
    pass


def module_of(rel):
    """The module of a path under app/src: its first folder, or X/widgets."""
    parts = rel.split("/")
    if len(parts) < 2:
        return None
    if len(parts) >= 3 and parts[1] == "widgets":
        return parts[0] + "/widgets"
    return parts[0]


def is_widgets_layer(module, kind):
    return kind in ("ui", "shell") or module.endswith("/widgets")


def page_of(module):
    return module.split("/")[0]


def read_table(path):
    kinds, uses = {}, {}
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            where = f"{os.path.basename(path)}:{number}"
            if len(words) < 2 or words[0] not in KINDS:
                raise Failure(f"{where}: expected 'KIND MODULE USES...', KIND one of {', '.join(KINDS)}")
            kind, module, names = words[0], words[1], words[2:]
            if module in kinds:
                raise Failure(f"{where}: {module} is declared twice")
            if "*" in names and (kind != "shell" or names != ["*"]):
                raise Failure(f"{where}: only shell may use '*', and alone")
            kinds[module], uses[module] = kind, names
    for module, names in uses.items():
        for name in names:
            if name != "*" and name not in kinds:
                raise Failure(f"modules.txt: {module} uses {name}, which is not declared")
        base = page_of(module)
        if module.endswith("/widgets") and base in kinds and kinds[base] != kinds[module]:
            raise Failure(f"modules.txt: {module} is not of the same kind as {base}")
    return kinds, uses


def reach(kinds, uses):
    """Every module each module may use, through the others; refuses a table with a loop."""
    closure, visiting = {}, set()

    def visit(module):
        if module in closure:
            return closure[module]
        if module in visiting:
            raise Failure(f"modules.txt: {module} may use itself through others (a loop)")
        visiting.add(module)
        names = set(kinds) if uses[module] == ["*"] else set(uses[module])
        allowed = set(names)
        if uses[module] != ["*"]:
            for name in names:
                allowed |= visit(name)
        visiting.discard(module)
        allowed.discard(module)
        closure[module] = allowed
        return allowed

    for module in kinds:
        visit(module)
    return closure


def check_table(kinds, closure):
    problems = []
    for module, allowed in sorted(closure.items()):
        kind = kinds[module]
        for other in sorted(allowed):
            other_kind = kinds[other]
            why = None
            if other_kind == "shell":
                why = "nothing may use shell"
            elif is_widgets_layer(other, other_kind) and not is_widgets_layer(module, kind):
                why = "a state or service module may not use a widgets layer"
            elif kind in ("shared", "ui") and other_kind not in ("shared", "ui"):
                why = "shared modules use shared modules only"
            elif kind == "block" and other_kind == "page":
                why = "a building block never uses a page"
            elif kind == "page" and other_kind == "page" and page_of(other) != page_of(module):
                why = "a page never uses another page"
            if why:
                problems.append(f"modules.txt lets {module} use {other}: {why}")
    if problems:
        raise Failure("\n".join(problems))


def read_includes(root):
    """(includer, included) pairs of project files, paths under app/src ("common/…" for common)."""
    src = os.path.join(root, "app", "src")
    common = os.path.join(root, "common")
    if not os.path.isdir(src):
        raise Failure(f"no folder {src}")
    pairs, sources = [], []
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, src)
            sources.append(rel)
            with open(path, encoding="utf-8", errors="replace") as source:
                for line in source:
                    match = INCLUDE.match(line)
                    if not match or GENERATED.search(match.group(2)):
                        continue
                    target = resolve(match.group(1), match.group(2), folder, src, common, root)
                    if target:
                        pairs.append((rel, target))
    if not sources:
        raise Failure(f"no sources under {src}")
    return sources, pairs


def resolve(form, name, folder, src, common, root):
    candidates = [os.path.join(folder, name)] if form == '"' else []
    candidates += [os.path.join(src, name), os.path.join(root, name)]
    for candidate in candidates:
        if os.path.isfile(candidate):
            full = os.path.realpath(candidate)
            if full.startswith(os.path.realpath(src) + os.sep):
                return os.path.relpath(full, os.path.realpath(src))
            if full.startswith(os.path.realpath(common) + os.sep):
                return "common/" + os.path.relpath(full, os.path.realpath(common))
            return os.path.relpath(full, os.path.realpath(src))  # "../…": outside app/src
    return None  # a system or library header


def read_known(path):
    known = []
    if not os.path.exists(path):
        return known
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            text = line.split("#", 1)[0].strip()
            if not text:
                continue
            parts = [p.strip() for p in text.split("->")]
            if len(parts) != 2 or not all(parts):
                raise Failure(f"{os.path.basename(path)}:{number}: expected 'INCLUDER -> INCLUDED'")
            known.append((parts[0], parts[1]))
    return known


def undeclared_sources(sources, kinds):
    return [rel for rel in sources if module_of(rel) not in kinds]


def forbidden_includes(pairs, kinds, closure):
    """Each forbidden include as (includer, included, why); includers in declared modules."""
    found = []
    for includer, included in pairs:
        source = module_of(includer)
        if source not in kinds:
            continue
        if included.startswith("../"):
            found.append((includer, included, "app/src includes a file outside app/src and common/"))
            continue
        target = "common" if included.startswith("common/") else module_of(included)
        if target == source:
            continue
        if target not in kinds:
            found.append((includer, included, f"{target} is not declared in modules.txt"))
        elif target not in closure[source]:
            found.append((includer, included, f"{source} may not use {target}"))
    return found


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[1])
    parser.add_argument("--root", default=os.path.normpath(os.path.join(here, "..", "..", "..")))
    parser.add_argument("--table", default=os.path.join(here, "modules.txt"))
    parser.add_argument("--known", default=os.path.join(here, "known_violations.txt"))
    args = parser.parse_args()
    try:
        kinds, uses = read_table(args.table)
        closure = reach(kinds, uses)
        check_table(kinds, closure)
        sources, pairs = read_includes(args.root)
        found = forbidden_includes(pairs, kinds, closure)
        known = read_known(args.known)
    except Failure as failure:
        print(failure)
        return 1

    status = 0
    for rel in undeclared_sources(sources, kinds):
        print(f"{rel} is in no module that modules.txt declares")
        status = 1
    listed = set(known)
    for includer, included, why in found:
        if (includer, included) not in listed:
            print(f"forbidden include: {includer} -> {included} ({why})")
            status = 1
    current = {(includer, included) for includer, included, _ in found}
    for includer, included in known:
        if (includer, included) not in current:
            print(f"known violation no longer a forbidden include: {includer} -> {included} (remove its line)")
            status = 1
    print(f"{len(pairs)} includes read, {len(known)} known violations")
    return status


if __name__ == "__main__":
    sys.exit(main())
