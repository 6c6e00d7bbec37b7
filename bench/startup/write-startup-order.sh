#!/bin/bash
# Writes app/startup.order: the functions of the editor that run from its start
# to its first window shown and a short idle, in the order first run, as the
# linker places them at the start of the program's code (see app/CMakeLists.txt).
# Run it after changing what the first window builds, then rebuild pixmoor and
# compare app_startup_bench's figures. Names no longer in the program are
# skipped by the linker, so a list that has fallen behind only costs memory.
#
#   bench/startup/write-startup-order.sh [BUILD_FOLDER]   (build by default)
#
# Needs valgrind (callgrind) and python3.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
program=$build/app/pixmoor
[ -x "$program" ] || { echo "no $program: build the pixmoor target first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
# A first start, as the start-up benchmark makes it: a fresh home, the offscreen platform.
HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data XDG_CACHE_HOME=$work/home/cache \
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} PIXMOOR_STARTUP_PROBE=1000 \
    valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/calls" "$program" >/dev/null 2>"$work/log" \
    || { cat "$work/log" >&2; exit 1; }

python3 - "$work/calls" "$(realpath "$program")" >app/startup.order <<'EOF'
import re, sys
# callgrind names each object (ob=, cob=) and function (fn=, cfn=) in full
# once, then by its number; fn= starts the costs of a function in the object
# named last by ob=.
calls, program = sys.argv[1], sys.argv[2]
objects, functions = {}, {}
current = None
seen = set()
pattern = re.compile(r'(ob|cob|fn|cfn)=\((\d+)\)(?: (.*))?')
for line in open(calls):
    match = pattern.match(line.rstrip('\n'))
    if not match:
        continue
    kind, number, name = match.groups()
    table = objects if kind in ('ob', 'cob') else functions
    if name:
        table[number] = name
    if kind == 'ob':
        current = objects[number]
    elif kind == 'fn' and current == program:
        name = functions[number]
        # Plain symbols only: not callgrind's recursion marks ('2), addresses or "(below main)".
        if re.fullmatch(r'[A-Za-z_][A-Za-z0-9_.$]*', name) and name not in seen:
            seen.add(name)
            print(name)
EOF
echo "app/startup.order: $(wc -l <app/startup.order) functions"
