#!/usr/bin/env python3
"""Checks exported LDtk projects against LDtk's published JSON schema.

Runs the exports test program's sample writer into a fresh temporary folder,
then validates every .ldtk file it wrote and checks that each tile set's
picture is beside it. A missing schema or jsonschema module is a failure:
the schema is kept in the repository and scripts/install-deps.sh installs
python3-jsonschema.
"""

import argparse
import json
import os
import pathlib
import resource
import subprocess
import sys
import tempfile


# The writer's ceilings, as the test programs' own children have them
# (tests/ChildCeilings.hpp).
CHILD_CPU_SECONDS = 300
CHILD_WALL_SECONDS = 30 * 60


def limit_cpu_time():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    resource.setrlimit(resource.RLIMIT_CPU, (CHILD_CPU_SECONDS, CHILD_CPU_SECONDS + 1))


def unavailable(reason):
    print(f"error: {reason}", file=sys.stderr)
    return 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--schema", required=True, type=pathlib.Path)
    parser.add_argument("writer", help="the exports test program")
    args = parser.parse_args()

    if not args.schema.is_file():
        return unavailable(f"LDtk's schema is not at {args.schema}")
    try:
        import jsonschema
    except ImportError:
        return unavailable("the python3-jsonschema package is not installed")

    schema = json.loads(args.schema.read_text(encoding="utf-8"))
    # The schema declares draft 7 (under an https address that jsonschema
    # does not know by that name).
    jsonschema.Draft7Validator.check_schema(schema)
    validator = jsonschema.Draft7Validator(schema)

    with tempfile.TemporaryDirectory(prefix="pixmoor-ldtk-") as folder:
        environment = dict(os.environ, PIXMOOR_LDTK_SAMPLES=folder, QT_QPA_PLATFORM="offscreen")
        # The writer's CPU time is limited (work that spins stops there,
        # however busy the machine); the wall clock only ends one blocked for
        # good, after many minutes.
        run = subprocess.run([args.writer, "--gtest_filter=LdtkSamples.*"], env=environment,
                             capture_output=True, text=True, timeout=CHILD_WALL_SECONDS,
                             preexec_fn=limit_cpu_time)
        if run.returncode != 0:
            print(run.stdout, run.stderr, sep="\n", file=sys.stderr)
            return 1

        projects = sorted(pathlib.Path(folder).rglob("*.ldtk"))
        if not projects:
            print("error: the writer wrote no projects", file=sys.stderr)
            return 1
        failures = 0
        for path in projects:
            document = json.loads(path.read_text(encoding="utf-8"))
            errors = sorted(validator.iter_errors(document), key=lambda error: list(error.absolute_path))
            for error in errors:
                where = "/".join(str(part) for part in error.absolute_path)
                print(f"{path.name}: {where}: {error.message}", file=sys.stderr)
            for tileset in document["defs"]["tilesets"]:
                if not (path.parent / tileset["relPath"]).is_file():
                    print(f"{path.name}: missing picture {tileset['relPath']}", file=sys.stderr)
                    failures += 1
            failures += len(errors)
            print(f"{path.name}: {'valid' if not errors else f'{len(errors)} errors'}")
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
