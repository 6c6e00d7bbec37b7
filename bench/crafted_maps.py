#!/usr/bin/env python3
"""Makes crafted project files of one map each, whose cost the map reader is
measured on (with /usr/bin/time -v and PIXMOOR_PROJECT_BENCH_RUN=open:FILE of
build/bench/project_bench):

    bench/crafted_maps.py SOURCE.pixmoor OUTDIR

  layers.pixmoor  8 Mi empty objects layers
  items.pixmoor   one objects layer of 4 Mi items
  rows.pixmoor    16 tiles layers of 8192 x 8192 empty cells (repeated rows)
  properties.pixmoor  one item of 4 Mi properties
  most-layers.pixmoor 65,536 empty objects layers: as many as a project holds
  most-items.pixmoor  1 Mi items of two properties each: as many items and
                      item properties as a project holds
  values.pixmoor      a values layer of 8192 x 8192 digits in a run of 63
                      (every leaf of 64 differs from the one before it) and one
                      value past 2 bytes
  wide-values.pixmoor the same with one value past 4 bytes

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


def main():
    source, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    write(source, os.path.join(out, "layers.pixmoor"), layers(8 * MIB))
    write(source, os.path.join(out, "items.pixmoor"), items(4 * MIB))
    write(source, os.path.join(out, "rows.pixmoor"), rows(16, 8192))
    write(source, os.path.join(out, "properties.pixmoor"), properties(4 * MIB))
    write(source, os.path.join(out, "most-layers.pixmoor"), layers(65536))
    write(source, os.path.join(out, "most-items.pixmoor"), itemsWithProperties(MIB))
    write(source, os.path.join(out, "values.pixmoor"), values(8192, 40000))
    write(source, os.path.join(out, "wide-values.pixmoor"), values(8192, 1 << 40))


if __name__ == "__main__":
    main()
