#!/usr/bin/env bash
# Staged install check: installs the build tree into a DESTDIR and checks
#  - every file lands in its place (programs, every "z-" seed under
#    share/pantrela/, menu entry, MIME types, icons, AppStream data, man pages);
#  - desktop-file-validate, appstreamcli and xmllint accept the desktop files,
#    and the MIME types know the real recipe files by name and by content;
#  - the man page of pantrela-cli names every command the companion has;
#  - the installed pantrela-cli counts as installed: data in the XDG data
#    folder, seeds read from share/pantrela/;
#  - a launch through the menu entry with file names holding spaces, quotes
#    and bytes that are not UTF-8 reaches the import of the running copy.
# Usage: install_test.sh BUILD SOURCE TESTDATA PREFIX BINDIR DATADIR MANDIR
set -uo pipefail
build=$1 source=$2 testdata=$3 prefix=$4 bindir=$5 datadir=$6 mandir=$7
app_id=example.pantrela.Pantrela

work=$(mktemp -d /tmp/pantrela-install.XXXXXX)
first_pid=
cleanup() {
  [ -n "$first_pid" ] && kill "$first_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
need() { command -v "$1" >/dev/null || { echo "FAIL: $1 is missing (scripts/install-deps.sh installs it)"; exit 1; }; }
for tool in desktop-file-validate appstreamcli xmllint update-mime-database gio identify flock gzip; do need $tool; done

stage=$work/stage
if ! DESTDIR=$stage cmake --install "$build" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi
root=$stage$prefix
bin=$root/$bindir
share=$root/$datadir

# ---- the files and their places
for f in "$bin/pantrela" "$bin/pantrela-cli" "$bin/pantrela-server" \
         "$share/applications/$app_id.desktop" "$share/metainfo/$app_id.metainfo.xml" \
         "$share/mime/packages/pantrela.xml" "$share/icons/hicolor/scalable/apps/pantrela.svg" \
         "$root/$mandir/man1/pantrela.1.gz" "$root/$mandir/man1/pantrela-cli.1.gz" \
         "$root/$mandir/man1/pantrela-server.1.gz"; do
  [ -f "$f" ] || fail "not installed: ${f#$stage}"
done
for size in 48 128 256; do
  png=$share/icons/hicolor/${size}x$size/apps/pantrela.png
  got=$(identify -format '%wx%h' "$png" 2>/dev/null)
  [ "$got" = "${size}x$size" ] || fail "icon $size: ${got:-missing}"
done
seeds=0
for seed in "$build"/src/app/z-*.dat; do
  seeds=$((seeds + 1))
  cmp -s "$seed" "$share/pantrela/$(basename "$seed")" || fail "seed $(basename "$seed") not under share/pantrela/"
done
[ $seeds -ge 2 ] || fail "the build made $seeds seed files"
ls "$bin" | grep -q '^z-' && fail "seed files installed beside the programs"

# ---- validators
desktop-file-validate "$share/applications/$app_id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml" >"$work/as.log" 2>&1 \
  || { cat "$work/as.log"; fail "appstreamcli validate"; }
xmllint --noout "$share/mime/packages/pantrela.xml" || fail "xmllint on the MIME types"
for page in pantrela pantrela-cli pantrela-server; do
  warn=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/$mandir/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warn" ] || fail "man page $page: $warn"
done

# Every command the companion lists has its entry in the man page.
man_src=$source/desktop/man/pantrela-cli.1
"$bin/pantrela-cli" --help 2>&1 | sed -n 's/^  \([a-z][a-z-]*\).*/\1/p' >"$work/commands"
[ -s "$work/commands" ] || fail "pantrela-cli --help lists no commands"
while read -r cmd; do
  esc=${cmd//-/\\-}
  grep -Eq "^\.(B|BR) ${esc//\\/\\\\}( |$)" "$man_src" \
    || fail "desktop/man/pantrela-cli.1 has no entry for the command \"$cmd\""
done <"$work/commands"

# ---- MIME types: the real files by name, and by content under another name
mime=$work/mime/share/mime
mkdir -p "$mime/packages"
cp "$share/mime/packages/pantrela.xml" "$mime/packages/"
update-mime-database "$mime" >/dev/null 2>&1 || fail "update-mime-database"
content_type() { XDG_DATA_DIRS=$work/mime/share:/usr/share XDG_DATA_HOME=$work/none gio info -a standard::content-type "$1" | sed -n 's/.*content-type: //p'; }
if [ -d "$testdata" ]; then
  while read -r file type; do
    [ -f "$testdata/$file" ] || continue
    [ "$(content_type "$testdata/$file")" = "$type" ] || fail "$file is $(content_type "$testdata/$file"), not $type"
    cp "$testdata/$file" "$work/sniff"
    [ "$(content_type "$work/sniff")" = "$type" ] || fail "$file without its name is $(content_type "$work/sniff"), not $type"
  done <<'LIST'
mealmaster/gourmet_mealmaster.mmf application/x-meal-master
mealmaster/anymeal_two_columns.mmf application/x-meal-master
mealmaster/anymeal_ingredient_section.mmf application/x-meal-master
mealmaster/krecipes_mmftest.mmf application/x-meal-master
mealmaster/reduced_dashed-footer.mmf application/x-meal-master
mealmaster/tastemaker_1000.mmf application/x-meal-master
mastercook/silver-bullet_input.mxp application/x-mastercook
mastercook/krecipes_mx2test.mx2 application/x-mastercook-mx2
mastercook/silver-bullet_comprehensive.mx2 application/x-mastercook-mx2
other/silver-bullet_minimal.fdx application/x-living-cookbook
LIST
  # RecipeML files are named *.xml: known by content only.
  cp "$testdata/recipeml/krecipes_recipemltest.xml" "$work/sniff"
  [ "$(content_type "$work/sniff")" = application/x-recipeml+xml ] || fail "RecipeML by content"
else
  echo "note: $testdata is absent; MIME types checked by name only"
fi
echo "MIME sample" >"$work/a.mz2"
[ "$(content_type "$work/a.mz2")" = application/x-mastercook-mz2 ] || fail "*.mz2 by name"

# ---- the installed companion is an installed program
run_cli() { env -i HOME="$work/home" XDG_DATA_HOME="$work/xdg" PATH=/usr/bin:/bin "$bin/pantrela-cli" "$@"; }
mkdir -p "$work/home"
out=$(run_cli info 2>&1) || fail "installed pantrela-cli info: $out"
grep -qx "Data folder       $work/xdg/Pantrela/" <<<"$out" || fail "data folder is not the XDG one: $out"
grep -qx "Seed folder       $share/pantrela/" <<<"$out" || fail "seed folder is not share/pantrela/: $out"
for f in Setup747.dat Recipe860.dat Grocery747.dat; do
  [ -f "$work/xdg/Pantrela/$f" ] || fail "$f was not seeded from share/pantrela/"
done
list=$(run_cli list 2>&1)
grep -q $'^Tomato Lentil Soup\tSoups$' <<<"$list" || fail "no starter recipes: $list"
# Without XDG_DATA_HOME the data folder is ~/.local/share/Pantrela/.
out=$(env -i HOME="$work/home" PATH=/usr/bin:/bin "$bin/pantrela-cli" info 2>&1)
grep -qx "Data folder       $work/home/.local/share/Pantrela/" <<<"$out" || fail "default XDG data folder: $out"

# ---- a menu-entry launch with awkward file names reaches the import
recipe() {  # FILE TITLE
  printf 'MMMMM----- Recipe via Meal-Master (tm) v8.05\r\n\r\n      Title: %s\r\n Categories: Soups\r\n      Yield: 2 servings\r\n\r\n      1 c  water\r\n\r\n  Boil.\r\n\r\nMMMMM\r\n' "$2" >"$1"
}
files=$work/files
mkdir -p "$files"
spaced="$files/my soup file.mmf"
quoted="$files/Mom's \"best\" stew.mmf"
latin="$files/tarte "$'\xe9t\xe9'".mmf"
recipe "$spaced" "Spaced Soup"
recipe "$quoted" "Quoted Stew"
recipe "$latin" "Latin Pie"

launch_env=(env -i HOME="$work/home" XDG_DATA_HOME="$work/xdg2" XDG_DATA_DIRS="$share:/usr/share"
            PATH="$bin:/usr/bin:/bin" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy)
data2=$work/xdg2/Pantrela
# The running copy.
"${launch_env[@]}" "$bin/pantrela" >"$work/first.log" 2>&1 &
first_pid=$!
for _ in $(seq 100); do
  [ -f "$data2/Pantrela.lock" ] && ! flock -n "$data2/Pantrela.lock" true && break
  sleep 0.1
done
flock -n "$data2/Pantrela.lock" true && fail "the first copy did not start: $(cat "$work/first.log")"
# The desktop starts a second copy from the menu entry; it hands the names over.
"${launch_env[@]}" gio launch "$share/applications/$app_id.desktop" "$spaced" "$quoted" "$latin" \
  >"$work/launch.log" 2>&1 || fail "gio launch: $(cat "$work/launch.log")"
picked=
for _ in $(seq 200); do
  if grep -q 'Drag/Drop File List' "$data2/status.log" 2>/dev/null && [ ! -e "$data2/command.dat" ]; then picked=1; break; fi
  sleep 0.1
done
[ -n "$picked" ] || fail "the running copy did not pick the hand-over up"
sleep 1
kill -TERM "$first_pid"
for _ in $(seq 100); do kill -0 "$first_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first_pid" 2>/dev/null && { kill -KILL "$first_pid"; fail "the first copy did not end on TERM"; }
wait "$first_pid" 2>/dev/null
first_pid=
list=$(env -i HOME="$work/home" XDG_DATA_HOME="$work/xdg2" PATH=/usr/bin:/bin "$bin/pantrela-cli" list 2>&1)
for title in "Spaced Soup" "Quoted Stew" "Latin Pie"; do
  grep -q "^$title	" <<<"$list" || fail "\"$title\" was not imported from the menu launch: $list"
done

# The installed companion imports the same names from its command line.
out=$(env -i HOME="$work/home" XDG_DATA_HOME="$work/xdg3" PATH=/usr/bin:/bin "$bin/pantrela-cli" import \
      "$spaced" "$quoted" "$latin" 2>&1)
grep -q '^3 recipes stored' <<<"$out" || fail "pantrela-cli import of the awkward names: $out"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "staged install: all checks passed"
