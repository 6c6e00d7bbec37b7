# Sourced by the scripts that build and run the tests (test.sh, tsan.sh):
# installs the packages, moves to the repository's root, and sets `jobs` (one
# a core), Qt's offscreen platform and `options`, the configure options every
# build of the tests takes (with CI=true a compiler warning fails the build).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
options=()
if [ "${CI:-}" = true ]; then
  options+=(-DPIXMOOR_WERROR=ON)
fi
