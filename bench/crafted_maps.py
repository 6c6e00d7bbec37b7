#!/usr/bin/env python3
"""Makes crafted project files of one map each, whose cost the map reader is
measured on (with /usr/bin/time -v and PIXMOOR_PROJECT_BENCH_RUN=open:FILE of
build/bench/project_bench):

    bench/crafted_maps.py SOURCE.pixmoor OUTDIR [NAME...]

  layers.pixmoor  8 Mi empty objects layers
  items.pixmoor   one objects layer of 4 Mi items
  rows.pixmoor    16 tiles layers of 8192 x 8192 empty cells (repeated rows)
  properties.pixmoor  one item of 4 Mi properties
  most-layers.pixmoor 65,536 empty objects layers: as many as a project holds
  one-item-layers.pixmoor 60,000 objects layers of one item each
  most-items.pixmoor  1 Mi items of two properties each: as many items and
                      item properties as a project holds
  values.pixmoor      a values layer of 8192 x 8192 digits in a run of 63
                      (every leaf of 64 differs from the one before it) and one
                      value past 2 bytes
  wide-values.pixmoor the same with one value past 4 bytes
  distinct-values.pixmoor      a values layer of 4096 x 4096 of one value
                      past 4 bytes and leaves of 64 that each begin with a
                      number of their own, 0s after it: 262,144 different
                      leaves, more than a reader keeps to be found again
  distinct-values-8192.pixmoor the same of 8192 x 8192 (1 Mi leaves)
  distinct-values-4-bytes.pixmoor the same as distinct-values.pixmoor with
                      its one value past 2 bytes, not 4: 4 bytes a value

With NAMEs (such as values.pixmoor), only those files are made.
SOURCE is any project the program wrote (tests/formats/fixtures/
saved_project_v1.pixmoor will do): its parts are kept and its manifest is
rewritten to name the map. Each map is written in pieces, never held whole.
"""
import json
import os
import sys
import zipfile

MIB = 1 << 20


def write(source, target, pieces):
    with zipfile.ZipFile(source) as old, zipfile.ZipFile(
        target, "w", zipfile.ZIP_DEFLATED, compresslevel=9
    ) as new:
        manifest = json.loads(old.read("project.json"))
        for info in old.infolist():
            if info.filename != "project.json" and not info.filename.startswith("maps/"):
                new.writestr(info, old.read(info.filename))
        manifest["maps"] = [{"file": "maps/M.json", "name": "M"}]
        new.writestr("project.json", json.dumps(manifest))
        with new.open("maps/M.json", "w", force_zip64=True) as entry:
            for piece in pieces:
                entry.write(piece)
    print(target, os.path.getsize(target), "bytes")


def repeated(unit, count, block=4096):
    """`count` copies of `unit` separated by commas, in blocks."""
    piece = b",".join([unit] * block) + b","
    for _ in range(count // block - 1):
        yield piece
    yield b",".join([unit] * block)


def layers(count):
    yield b'{"name": "M", "width": 1, "height": 1, "layers": ['
    yield from repeated(b'{"name": "", "kind": "objects", "visible": true, "locked": false, "items": []}', count)
    yield b"]}"


def oneItemLayers(count):
    yield b'{"name": "M", "width": 1, "height": 1, "layers": ['
    yield from repeated(b'{"name": "", "kind": "objects", "visible": true, "locked": false, "items": ['
                        b'{"name": "", "type": "", "graphic": 0, "x": 0, "y": 0, "properties": {}}]}', count, 2000)
    yield b"]}"


def objectsLayer(items):
    """A map of one objects layer holding `items`, pieces of its list."""
    yield b'{"name": "M", "width": 1, "height": 1, "layers": [{"name": "O", "kind": "objects", '
    yield b'"visible": true, "locked": false, "items": ['
    yield from items
    yield b"]}]}"


def items(count):
    yield from objectsLayer(
        repeated(b'{"name": "", "type": "", "graphic": 0, "x": 0, "y": 0, "properties": {}}', count))


def properties(count):
    def item():
        yield b'{"name": "", "type": "", "graphic": 0, "x": 0, "y": 0, "properties": {'
        yield from repeated(b'"hit points": ""', count)
        yield b"}}"

    yield from objectsLayer(item())


def itemsWithProperties(count):
    yield from objectsLayer(
        repeated(b'{"name": "", "type": "", "graphic": 0, "x": 0, "y": 0, "properties": {"a": "", "b": ""}}', count))


def rows(count, side):
    yield b'{"name": "M", "width": %d, "height": %d, "layers": [' % (side, side)
    for layer in range(count):
        yield b'{"name": "L", "kind": "tiles", "visible": true, "locked": false, "cells": ['
        yield from repeated(b"0", side * side, 65536)
        yield b"]}" + (b"," if layer + 1 < count else b"")
    yield b"]}"


def values(side, first):
    yield b'{"name": "M", "width": %d, "height": %d, "layers": [' % (side, side)
    yield b'{"name": "V", "kind": "values", "visible": true, "locked": false, "values": [%d' % first
    run = b"".join(b",%d" % (i % 10) for i in range(63))
    left = side * side - 1
    block = run * 1024
    while left >= 63 * 1024:
        yield block
        left -= 63 * 1024
    yield run * (left // 63) + b"".join(b",%d" % (i % 10) for i in range(left % 63))
    yield b"]}]}"


def distinctValues(side, first):
    """A values layer whose leaf n (of 64 values) is n and 63 zeros, but
    for its first value, `first`."""
    yield b'{"name": "M", "width": %d, "height": %d, "layers": [' % (side, side)
    yield b'{"name": "V", "kind": "values", "visible": true, "locked": false, "values": [%d' % first
    zeros = b",0" * 63
    leaves = side * side // 64
    yield zeros
    for start in range(1, leaves, 4096):
        yield b"".join(b",%d%s" % (n, zeros) for n in range(start, min(start + 4096, leaves)))
    yield b"]}]}"


def main():
    source, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    files = {
        "layers.pixmoor": lambda: layers(8 * MIB),
        "items.pixmoor": lambda: items(4 * MIB),
        "rows.pixmoor": lambda: rows(16, 8192),
        "properties.pixmoor": lambda: properties(4 * MIB),
        "most-layers.pixmoor": lambda: layers(65536),
        "one-item-layers.pixmoor": lambda: oneItemLayers(60000),
        "most-items.pixmoor": lambda: itemsWithProperties(MIB),
        "values.pixmoor": lambda: values(8192, 40000),
        "wide-values.pixmoor": lambda: values(8192, 1 << 40),
        "distinct-values.pixmoor": lambda: distinctValues(4096, 1 << 40),
        "distinct-values-8192.pixmoor": lambda: distinctValues(8192, 1 << 40),
        "distinct-values-4-bytes.pixmoor": lambda: distinctValues(4096, 40000),
    }
    names = sys.argv[3:] or list(files)
    for name in names:
        if name not in files:
            sys.exit("no such file: " + name)
    for name in names:
        write(source, os.path.join(out, name), files[name]())


if __name__ == "__main__":
    main()
