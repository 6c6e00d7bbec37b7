#!/usr/bin/env python3
"""Makes the crafted project files whose cost the project reader is measured
on (with /usr/bin/time -v and PIXMOOR_PROJECT_BENCH_RUN=open:FILE, or
first-asset:FILE and first-frame:FILE, of build/bench/project_bench).

    bench/crafted_projects.py SOURCE.pixmoor OUTDIR

SOURCE is any project the program wrote (tests/formats/fixtures/
saved_project_v1.pixmoor will do): its entries are kept and its manifest is
rewritten. Each manifest is written in pieces, never held whole.
"""
import json
import os
import sys
import zipfile

MIB = 1 << 20
PATTERNS = 262144  # the most patterns a part can have


def rewrite(source, target, pieces):
    with zipfile.ZipFile(source) as old, zipfile.ZipFile(
        target, "w", zipfile.ZIP_DEFLATED, compresslevel=9
    ) as new:
        for info in old.infolist():
            if info.filename != "project.json":
                new.writestr(info, old.read(info.filename))
        with new.open("project.json", "w", force_zip64=True) as manifest:
            for piece in pieces:
                manifest.write(piece)
    print(target, os.path.getsize(target), "bytes")


def padded(manifest, padding):
    text = json.dumps(manifest).encode()
    yield text[:-1] + b","
    block = b" " * MIB
    for _ in range(padding // MIB):
        yield block
    yield b'"padding": 1}'


def with_values(manifest, properties, values_each):
    text = json.dumps(manifest).encode()
    head, _, tail = text.partition(b'"parts": [{')
    yield head + b'"parts": [{"properties": ['
    values = b",".join([b"0"] * values_each)
    unit = b'{"choices": [], "kind": "flag", "name": "p", "values": [' + values + b"]},"
    for _ in range(properties):
        yield unit
    yield b'{"choices": [], "kind": "flag", "name": "q", "values": []}], ' + tail


def main():
    source, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    with zipfile.ZipFile(source) as archive:
        manifest = json.loads(archive.read("project.json"))
    for part in manifest["parts"]:
        part.pop("properties", None)
    rewrite(source, os.path.join(out, "padded-1g.pixmoor"), padded(manifest, 1024 * MIB))
    rewrite(source, os.path.join(out, "padded-100m.pixmoor"), padded(manifest, 100 * MIB))
    # 1 GiB of values: 2,048 properties on every pattern.
    rewrite(source, os.path.join(out, "values-1g.pixmoor"), with_values(manifest, 2048, PATTERNS))
    # 21 M values: 80 properties on every pattern.
    rewrite(source, os.path.join(out, "values-21m.pixmoor"), with_values(manifest, 80, PATTERNS))
    # The most values a project holds: 64 properties on every pattern.
    rewrite(source, os.path.join(out, "values-16m.pixmoor"), with_values(manifest, 64, PATTERNS))


if __name__ == "__main__":
    main()
