#!/usr/bin/env python3
"""The layer rule, checked: a target's sources include only the headers of
the libraries it links (directly or through them).

    check_layers.py BUILD_DIR

Reads the link graph and each target's sources from CMake's file API reply in
BUILD_DIR (the build asks for it at configure time) and the include lines of
the sources. A header belongs to the library that builds the .cpp of the same
name beside it, and its include lines count as that library's; else it
belongs to every library with sources in its folder, any of which may be
linked to include it. A header in a folder of no library (tests' own helpers)
belongs to none and is not checked. Prints each include that breaks the rule and exits 1 if any does.
"""
import glob
import json
import os
import re
import subprocess
import sys

LIBRARY_TYPES = {"STATIC_LIBRARY", "SHARED_LIBRARY", "OBJECT_LIBRARY", "MODULE_LIBRARY",
                 "INTERFACE_LIBRARY"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def codemodel(build):
    reply = os.path.join(build, ".cmake", "api", "v1", "reply")
    indexes = sorted(glob.glob(os.path.join(reply, "index-*.json")))
    if not indexes:
        # CMake reads the queries when it starts, so the configure that
        # wrote ours made no reply; a second one of the same cache does,
        # and leaves every file whose content is the same untouched.
        cmake = os.environ.get("CMAKE", "cmake")
        r = subprocess.run([cmake, build], capture_output=True, text=True)
        if r.returncode != 0:
            sys.exit(f"check_layers: configuring {build} again for CMake's file API failed:\n{r.stderr}")
        indexes = sorted(glob.glob(os.path.join(reply, "index-*.json")))
    if not indexes:
        sys.exit(f"check_layers: no CMake file API reply in {build}")
    with open(indexes[-1]) as f:
        index = json.load(f)
    model = next(o for o in index["objects"] if o["kind"] == "codemodel")
    with open(os.path.join(reply, model["jsonFile"])) as f:
        cm = json.load(f)
    source_root = cm["paths"]["source"]
    targets = {}
    for t in cm["configurations"][0]["targets"]:
        with open(os.path.join(reply, t["jsonFile"])) as f:
            tj = json.load(f)
        sources = []
        for s in tj.get("sources", []):
            if s.get("isGenerated"):
                continue
            path = os.path.normpath(os.path.join(source_root, s["path"]))
            if path.startswith(source_root + os.sep):
                sources.append(os.path.relpath(path, source_root))
        targets[t["id"]] = {
            "name": tj["name"],
            "type": tj["type"],
            "sources": sources,
            "deps": [d["id"] for d in tj.get("dependencies", [])],
        }
    return source_root, targets


def linked(targets, tid, seen=None):
    """Every target tid reaches through its dependencies, itself included."""
    if seen is None:
        seen = set()
    if tid in seen:
        return seen
    seen.add(tid)
    for d in targets[tid]["deps"]:
        if d in targets:
            linked(targets, d, seen)
    return seen


def owners_of_headers(root, targets):
    libraries = {tid: t for tid, t in targets.items() if t["type"] in LIBRARY_TYPES}
    by_source, by_folder = {}, {}
    for tid, t in libraries.items():
        for s in t["sources"]:
            by_source.setdefault(os.path.splitext(s)[0], set()).add(tid)
            by_folder.setdefault(os.path.dirname(s), set()).add(tid)
    owners, built = {}, {}
    for header in glob.glob(os.path.join(root, "**", "*.h"), recursive=True):
        rel = os.path.relpath(header, root)
        if rel.startswith("build" + os.sep) or os.sep + "build" in os.path.dirname(rel):
            continue
        stem = os.path.splitext(rel)[0]
        if stem in by_source:
            built[rel] = by_source[stem]
        who = by_source.get(stem) or by_folder.get(os.path.dirname(rel))
        if who:
            owners[rel] = who
    return owners, built


def includes(root, path):
    try:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return []
    found = []
    for name in INCLUDE.findall(text):
        for candidate in (name, os.path.join(os.path.dirname(path), name)):
            if os.path.isfile(os.path.join(root, candidate)):
                found.append(os.path.normpath(candidate))
                break
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_layers.py BUILD_DIR")
    root, targets = codemodel(sys.argv[1])
    owners, built = owners_of_headers(root, targets)
    problems = []
    for tid, t in sorted(targets.items(), key=lambda kv: kv[1]["name"]):
        reach = linked(targets, tid)
        # The header of a library's own .cpp speaks for it too; a header
        # that only sits in a folder the library shares may be another's.
        files = list(t["sources"]) + [h for h, who in built.items() if tid in who]
        for f in sorted(set(files)):
            for h in includes(root, f):
                who = owners.get(h)
                if who and not (who & reach):
                    names = " or ".join(sorted(targets[w]["name"] for w in who))
                    problems.append(f"{f}: includes {h} of {names}, which {t['name']} does not link")
    for p in sorted(set(problems)):
        print(p)
    if problems:
        print(f"check_layers: {len(set(problems))} include(s) across the layers")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
