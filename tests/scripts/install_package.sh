#!/usr/bin/env bash
# The release a player installs: the desktop entry and AppStream metadata pass their validators;
# an install into a scratch prefix holds exactly the release's files, and the installed game,
# started from an unrelated folder, finds its data and shows the same title picture as the build;
# with its data folder read-only it saves into the player's own folder. Both carry the licences
# (scripts/check-licences). The Debian package holds the installed files in Debian's layout (the
# program in /usr/games, the manual page compressed, the copyright file and the changelog made
# from CHANGELOG.md), names its runtime libraries, passes lintian (the placeholder maintainer
# address aside), and runs unpacked, finding its data from the program's folder.
set -euo pipefail
zq=$1 game_dir=$2
build=$(cd "$game_dir/.." && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
app_id=org.zqgame.Zq

for tool in desktop-file-validate appstreamcli cpack dpkg-deb cmp identify lintian; do
    command -v "$tool" >/dev/null || { echo "install_package: $tool is missing"; exit 1; }
done

work=$(mktemp -d)
chmod 755 "$work"
cleanup() { chmod -R u+w "$work" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "install_package: $*"; exit 1; }

desktop-file-validate "$source_dir/dist/$app_id.desktop" || fail "the desktop entry is refused"
appstreamcli validate --no-net "$build/dist/$app_id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log"; fail "the AppStream metadata is refused"; }

expected_files() {  # PREFIX
    printf '%s\n' "$1/bin/zq" "$1/share/man/man6/zq.6" "$1/share/doc/zq/LICENSE" \
        "$1/share/doc/zq/LICENSE-assets" "$1/share/doc/zq/THIRD-PARTY/nlohmann-json.txt" |
        LC_ALL=C sort
}
# The same files as Debian lays them out.
packaged_files() {  # PREFIX
    printf '%s\n' "$1/games/zq" "$1/share/man/man6/zq.6.gz" "$1/share/doc/zq/copyright" \
        "$1/share/doc/zq/changelog.gz" | LC_ALL=C sort
}
common_files() {  # PREFIX
    printf '%s\n' "$1/share/applications/$app_id.desktop" \
        "$1/share/icons/hicolor/128x128/apps/zq.png" "$1/share/icons/hicolor/256x256/apps/zq.png" \
        "$1/share/icons/hicolor/32x32/apps/zq.png" "$1/share/icons/hicolor/64x64/apps/zq.png" \
        "$1/share/metainfo/$app_id.metainfo.xml" \
        "$1/share/zq/adt_t.dat" "$1/share/zq/grp_t.dat" "$1/share/zq/map_t.dat" \
        "$1/share/zq/se_t.dat" | LC_ALL=C sort
}

# The title picture as the build shows it.
mkdir -p "$work/reference" "$work/elsewhere" "$work/xdg"
(cd "$work/reference" && SDL_AUDIODRIVER=dummy "$zq" --headless --frames 45 --screenshot title.png) ||
    fail "the built game did not run"

cmake --install "$build" --prefix "$work/prefix" >/dev/null
diff <(cd "$work" && find prefix -type f | LC_ALL=C sort) \
    <(cat <(expected_files prefix) <(common_files prefix) | LC_ALL=C sort) ||
    fail "the install holds other files than the release's"
"$source_dir/scripts/check-licences" "$work/prefix" || fail "the install lacks a licence"
for size in 32 64 128 256; do
    [ "$(identify -format %wx%h "$work/prefix/share/icons/hicolor/${size}x${size}/apps/zq.png")" = "${size}x${size}" ] ||
        fail "the ${size}x${size} icon is not that size"
done
"$work/prefix/bin/zq" --version | grep -qE '^zq [0-9]+\.[0-9]+\.[0-9]+$' || fail "--version"
# The manual page tells of every option --help lists.
# (The page is read once: a `sed | grep -q` pipe fails under pipefail when grep stops early.)
manual=$(sed 's/\\-/-/g' "$work/prefix/share/man/man6/zq.6")
for option in $("$work/prefix/bin/zq" --help | grep -oE -- '--[a-z-]+' | sort -u); do
    grep -qF -- "$option" <<<"$manual" || fail "the manual page does not mention $option"
done

cd "$work/elsewhere"
XDG_DATA_HOME="$work/xdg" SDL_AUDIODRIVER=dummy "$work/prefix/bin/zq" --headless --frames 45 \
    --screenshot title.png || fail "the installed game did not run"
cmp -s title.png "$work/reference/title.png" || fail "the installed game shows another title picture"

# An installation's data folder belongs to the system even where the player may write to it (as
# root may): a stored setting goes to the player's own folder.
XDG_DATA_HOME="$work/xdg-writer" SDL_AUDIODRIVER=dummy "$work/prefix/bin/zq" --show-fps --headless \
    --frames 1 || fail "the installed game did not store a setting"
[ "$(stat -c %s "$work/xdg-writer/zq/data.dat" 2>/dev/null)" = 20 ] ||
    fail "no 20-byte data.dat in the player's folder while the installed data folder is writable"
[ ! -e "$work/prefix/share/zq/data.dat" ] || fail "data.dat was written into the installed data folder"

# A data folder the player cannot write to: data.dat goes to their own folder. Root writes
# anywhere, so as root the game runs as nobody.
as_player=()
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null || fail "setpriv is missing"
    as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chown -R 65534:65534 "$work/xdg" "$work/elsewhere"
fi
chmod -R a-w "$work/prefix/share/zq"
XDG_DATA_HOME="$work/xdg" SDL_AUDIODRIVER=dummy "${as_player[@]}" "$work/prefix/bin/zq" \
    --show-fps --headless --frames 5 --dump-state dump.json || fail "the read-only run failed"
[ "$(stat -c %s "$work/xdg/zq/data.dat" 2>/dev/null)" = 20 ] ||
    fail "no 20-byte data.dat in the player's folder"
[ ! -e "$work/prefix/share/zq/data.dat" ] || fail "data.dat was written beside the read-only data"
grep -q "\"saveDataFile\": \"$work/xdg/zq/data.dat\"" dump.json || fail "the state dump names another data.dat"
chmod -R u+w "$work/prefix/share/zq"

# The Debian package.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "the package did not build"; }
deb=$(ls "$work"/package/zq_*.deb)
diff <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | LC_ALL=C sort) \
    <(cat <(packaged_files ./usr) <(common_files ./usr) | LC_ALL=C sort) ||
    fail "the package holds other files than the install in Debian's layout"
"$source_dir/scripts/check-licences" "$deb" || fail "the package lacks a licence"
# Debian's own package checker: no error and no warning but the placeholder address.
lintian --fail-on error,warning \
    --suppress-tags bogus-mail-host,bogus-mail-host-in-debian-changelog "$deb" \
    >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian finds faults"; }
if grep -E '^[EW]: ' "$work/lintian.log"; then fail "lintian finds faults"; fi
version=$("$work/prefix/bin/zq" --version | cut -d' ' -f2)
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/zq/changelog.gz | zcat | sed -n 1p |
    grep -q "^zq ($version) " || fail "the changelog's newest entry is not version $version"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package's section is not games"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2-2.0-0 libsdl2-mixer-2.0-0 libpng16-16; do
    [[ "$depends" == *"$library"* ]] || fail "the package does not depend on $library ($depends)"
done
dpkg -x "$deb" "$work/unpacked"
XDG_DATA_HOME="$work/xdg-unpacked" SDL_AUDIODRIVER=dummy "$work/unpacked/usr/games/zq" \
    --headless --frames 45 --screenshot unpacked.png ||
    fail "the unpacked game did not run"
cmp -s unpacked.png "$work/reference/title.png" || fail "the unpacked game shows another title picture"
echo "install_package: validators pass; install and package hold exactly the release's" \
    "$(($(common_files x | wc -l) + $(expected_files x | wc -l))) files; licences present;" \
    "lintian clean; installed and unpacked games show the build's title; read-only data saves" \
    "to the player's folder"
