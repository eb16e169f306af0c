#!/usr/bin/env bash
# Makes what a Windows user installs from the Windows build (build-win, made by
# scripts/test-windows.sh): the program folder as the program expects it, a portable zip of
# it and an NSIS installer.
#
#   scripts/package-windows.sh [BUILD [OUT]]
#     BUILD  the Windows build folder (default build-win)
#     OUT    where the folder, the zip and the installer go (default BUILD/package)
#   KELVARO_WIN_CACHE  the cache folder with Qt for Windows (default ~/.cache/kelvaro)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$repo/build-win}")
out=$(realpath -m "${2:-$build/package}")
cache=${KELVARO_WIN_CACHE:-$HOME/.cache/kelvaro}
qt=$cache/qt-6.4.2-mingw64
version=$(sed -n 's/^project(Kelvaro VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")

folder=$out/Kelvaro
rm -rf "$folder"
mkdir -p "$folder/platforms" "$folder/styles" "$folder/translations"

# The program, the command-line search and the libraries they load; NVDA's controller
# client is ours and lies beside the program, where the NVDA driver looks for it.
cp "$build/bin/kelvaro.exe" "$build/bin/kelvaro-suche.exe" "$folder/"
cp "$build/bin/nvdaControllerClient64.dll" "$folder/"
cp "$qt/bin/Qt6Core.dll" "$qt/bin/Qt6Gui.dll" "$qt/bin/Qt6Widgets.dll" "$folder/"
cp "$qt/plugins/platforms/qwindows.dll" "$folder/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$folder/styles/"
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  cp "$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)" "$folder/"
done
x86_64-w64-mingw32-strip --strip-unneeded "$folder"/*.exe "$folder"/*.dll \
  "$folder"/platforms/*.dll "$folder"/styles/*.dll
# Qt's own German texts (buttons of message boxes, the context menus of fields); the .qm
# files are the same on every system. qt.conf tells Qt that it lives in this folder.
cp /usr/share/qt6/translations/qtbase_de.qm "$folder/translations/"
printf '[Paths]\r\nPrefix=.\r\nPlugins=.\r\nTranslations=translations\r\n' >"$folder/qt.conf"

# The sounds, the example data folder as it is, and the help texts with Windows line
# ends and a byte-order mark, by which WordPad and Notepad know them as UTF-8.
cp -r "$repo/resources/Sounds" "$repo/resources/Daten" "$folder/"
for text in Kelvaro-Hilfe.txt Kurztasten.txt History.txt; do
  { printf '\xef\xbb\xbf'; sed 's/\r*$/\r/' "$repo/resources/$text"; } >"$folder/$text"
done

# The portable zip: the folder as it is, to be unpacked anywhere.
zip_file=$out/Kelvaro-$version-portable.zip
rm -f "$zip_file"
(cd "$out" && zip -qr9 "$zip_file" Kelvaro)

# The installer.
installer=$out/Kelvaro-$version-Setup.exe
makensis -V2 -DVERSION="$version" -DSOURCE="$folder" -DOUTFILE="$installer" \
  "$repo/packaging/windows/kelvaro.nsi"

echo "Program folder: $folder"
echo "Portable zip:   $zip_file ($(du -k "$zip_file" | cut -f1) KiB)"
echo "Installer:      $installer ($(du -k "$installer" | cut -f1) KiB)"
