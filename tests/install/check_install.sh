#!/usr/bin/env bash
# check_install.sh BUILD_DIR CMAKE CPACK
# Installs the build into a temporary prefix and builds its Debian package there, then
# checks both. Prints what failed and exits non-zero on the first failure.
set -euo pipefail
build=$1 cmake=$2 cpack=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAILED: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done

app=org.kelvaro.Kelvaro
# Where the program looks for each file, relative to the prefix.
files=(
  bin/kelvaro
  bin/kelvaro-suche
  share/kelvaro/Sounds/Found.wav
  share/kelvaro/Sounds/NotFound.wav
  share/kelvaro/Kelvaro-Hilfe.txt
  share/kelvaro/Kurztasten.txt
  share/kelvaro/History.txt
  share/kelvaro/Daten/Telefon.txt
  share/kelvaro/Daten/Notizen.txt
  share/applications/$app.desktop
  share/metainfo/$app.metainfo.xml
  share/icons/hicolor/scalable/apps/kelvaro.svg
  share/man/man1/kelvaro.1.gz
  share/man/man1/kelvaro-suche.1.gz
)

echo "== cmake --install"
"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
for f in "${files[@]}"; do
  [[ -f $work/prefix/$f ]] || fail "install tree lacks $f"
done
for f in bin/kelvaro bin/kelvaro-suche; do
  [[ -x $work/prefix/$f ]] || fail "$f is not executable"
done
[[ ! -e $work/prefix/bin/kelvaro-gen ]] || fail "the test data generator is installed"
# The program finds its resources in ../share/kelvaro/ only while nothing beside it
# looks like a resource folder.
[[ ! -e $work/prefix/bin/Sounds ]] || fail "bin/ holds a Sounds folder"
desktop-file-validate "$work/prefix/share/applications/$app.desktop" || fail "desktop entry"
appstreamcli validate --no-net --pedantic "$work/prefix/share/metainfo/$app.metainfo.xml" \
  || fail "AppStream metadata"
grep -q '^Icon=kelvaro$' "$work/prefix/share/applications/$app.desktop" || fail "icon name"
gzip -t "$work/prefix/share/man/man1/kelvaro.1.gz" || fail "man page"

echo "== cpack -G DEB"
(cd "$work" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >/dev/null) \
  || fail "cpack"
deb=$(ls "$work"/pkg/kelvaro_*.deb 2>/dev/null | head -n 1)
[[ -n $deb ]] || fail "no package was made"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' > "$work/list"
for f in "${files[@]}"; do
  grep -qx "usr/$f" "$work/list" || fail "package lacks usr/$f"
done
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libqt6core6 libqt6widgets6 libcanberra0 libc6 qt6-qpa-plugins xdg-utils; do
  grep -q "\b$dep\b" <<<"$depends" || fail "Depends lacks $dep: $depends"
done

echo "== kelvaro-suche from the unpacked package"
dpkg-deb -x "$deb" "$work/root"
out=$("$work/root/usr/bin/kelvaro-suche" "$work/root/usr/share/kelvaro/Daten/Telefon.txt" tel)
[[ -n $out ]] || fail "kelvaro-suche found nothing"
count=$("$work/root/usr/bin/kelvaro-suche" --anzahl "$work/root/usr/share/kelvaro/Daten/Telefon.txt" tel)
[[ $count == "$(wc -l <<<"$out")" ]] || fail "kelvaro-suche counted $count"

echo "install tree and package are complete"
