#!/usr/bin/env bash
# Builds the Debian package in one command: a release build configured for
# the prefix /usr in its own folder, then cpack. Prints the package's name.
#   bash scripts/package.sh [BUILD-FOLDER]   (default build-deb)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
out=${1:-build-deb}
cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DPANTRELA_TESTS=OFF -DPANTRELA_BENCH=OFF -DPANTRELA_FUZZ=OFF >/dev/null
cmake --build "$out" -j"$(nproc)"
rm -f "$out"/pantrela_*.deb
(cd "$out" && cpack -G DEB >/dev/null)
deb=$(ls "$out"/pantrela_*.deb)
dpkg-deb --field "$deb" Package Version Architecture Depends
echo "$deb"
