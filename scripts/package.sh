#!/usr/bin/env bash
# Builds the Debian package in one command: a build configured for the
# prefix /usr in its own folder, then cpack. Prints the package's fields and
# file name.
#   bash scripts/package.sh [BUILD-FOLDER]   (default build-deb)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
out=${1:-build-deb}
# The build type of the development builds, so a compiler cache serves it;
# cpack strips the programs.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr "${launcher[@]}" \
  -DPANTRELA_TESTS=OFF -DPANTRELA_BENCH=OFF -DPANTRELA_FUZZ=OFF >/dev/null
cmake --build "$out" -j"$(nproc)"
rm -f "$out"/pantrela_*.deb
(cd "$out" && cpack -G DEB >/dev/null)
deb=$(ls "$out"/pantrela_*.deb)
dpkg-deb --field "$deb" Package Version Architecture Depends
echo "$deb"
