#!/usr/bin/env bash
# Manual check of the Debian package in a clean Debian 12 chroot made with
# debootstrap (its default mirror; needs root and the network): dpkg -i the
# package (apt-get then brings what Depends names), pantrela-cli import and
# list from it, dpkg -r, and every file the package put in place is gone.
# Skips with status 77 (and says why) when no chroot can be made. Not part
# of the default test run: `PANTRELA_DEB_CHECK=1 ctest -R DebPackage` runs it.
#   bash scripts/deb-check.sh [PACKAGE.deb]   (default: the one in build-deb)
set -euo pipefail
cd "$(dirname "$0")/.."
deb=${1:-$(ls build-deb/pantrela_*.deb 2>/dev/null | head -1)}
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
  echo "skipped: no package; build it with: bash scripts/package.sh" >&2
  exit 77
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: a chroot needs root" >&2
  exit 77
fi
if ! command -v debootstrap >/dev/null; then   # scripts/install-deps.sh brings it
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null \
    || { echo "skipped: debootstrap cannot be installed" >&2; exit 77; }
fi
root=$(mktemp -d /tmp/pantrela-chroot.XXXXXX)
cleanup() {
  for m in proc dev/pts dev; do umount "$root/$m" 2>/dev/null || true; done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
if ! debootstrap --variant=minbase bookworm "$root" >"$root.debootstrap.log" 2>&1; then
  tail -5 "$root.debootstrap.log" >&2
  echo "skipped: no Debian 12 chroot could be made (see $root.debootstrap.log)" >&2
  exit 77
fi
rm -f "$root.debootstrap.log"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/pantrela.deb"
in_root() { chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }

echo "== dpkg -i"
in_root dpkg -i /tmp/pantrela.deb || true   # a fresh system lacks the libraries Depends names
in_root apt-get update -qq
in_root apt-get install -f -y -qq --no-install-recommends >/dev/null
in_root dpkg-query -W -f='${Status}\n' pantrela | grep -q 'install ok installed'
in_root dpkg -L pantrela >"$root/tmp/files"

echo "== pantrela-cli import"
printf 'MMMMM----- Recipe via Meal-Master (tm) v8.05\r\n\r\n      Title: Chroot Chowder\r\n Categories: Soups\r\n      Yield: 2 servings\r\n\r\n      1 c  water\r\n\r\n  Boil.\r\n\r\nMMMMM\r\n' \
  >"$root/tmp/chowder file.mmf"
in_root pantrela-cli import --chapters "/tmp/chowder file.mmf"
in_root pantrela-cli info | grep -x 'Data folder       /root/.local/share/Pantrela/'
in_root pantrela-cli info | grep -x 'Seed folder       /usr/share/pantrela/'
in_root pantrela-cli list | grep -x $'Chroot Chowder\tSoups'
in_root pantrela-cli list | grep -q 'Tomato Lentil Soup'
in_root man -w pantrela-cli >/dev/null 2>&1 || true   # man-db is not in a minimal system

echo "== dpkg -r"
in_root dpkg -r pantrela >/dev/null
left=0
while read -r f; do
  [ -d "$root$f" ] && continue
  if [ -e "$root$f" ] || [ -L "$root$f" ]; then echo "left behind: $f"; left=1; fi
done <"$root/tmp/files"
while read -r f; do
  case $f in /usr/share/pantrela|/usr/share/doc/pantrela) [ -d "$root$f" ] && { echo "left behind: $f/"; left=1; } ;; esac
done <"$root/tmp/files"
[ $left -eq 0 ] || exit 1
echo "deb check: installed, imported, removed without a trace"
