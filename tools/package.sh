#!/usr/bin/env bash
# Builds the release for Windows users into build/dist, from the Windows build:
#   Mirelo-VERSION-setup.exe     the installer with its uninstaller (installer/mirelo.nsi)
#   Mirelo-VERSION-portable.zip  mirelo.exe and a short text in Japanese (README-ja.txt)
#   Mirelo-VERSION.sha256        the SHA-256 of both, as `sha256sum -c` checks them
# VERSION is the project's version (CMakeLists.txt), as the build hands it to the program.
# The same commit gives the same three files byte for byte, in any folder and at any time: the
# build records no paths or link times (cmake/reproducible.cmake), and every time that the files
# carry is SOURCE_DATE_EPOCH, by default the time of the last commit.
# Installs what is missing and builds mirelo.exe first. MIRELO_WINDOWS_BUILD chooses the Windows
# build folder (default build/windows), MIRELO_DIST_DIR the output folder (default build/dist);
# both relative to the work tree or absolute.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${MIRELO_WINDOWS_BUILD:-build/windows}
dist=${MIRELO_DIST_DIR:-build/dist}

tools/install_packages.sh

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || true)
fi
if [[ ! ${SOURCE_DATE_EPOCH:-} =~ ^[0-9]+$ ]]; then
    echo "package: no commit to take the release's time from; set SOURCE_DATE_EPOCH" >&2
    exit 1
fi
export SOURCE_DATE_EPOCH

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build "$build" --target mirelo
build=$(cd "$build" && pwd)
# The version that the build gave the program, its version resource and its settings dialog.
version=$(sed -nE 's/^#define MIRELO_VERSION_TEXT "([^"]+)"$/\1/p' "$build/generated/mirelo_version.h")
if [[ -z $version ]]; then
    echo "package: no version in $build/generated/mirelo_version.h" >&2
    exit 1
fi
mkdir -p "$dist"
dist=$(cd "$dist" && pwd)

setup="Mirelo-$version-setup.exe"
portable="Mirelo-$version-portable.zip"
sums="Mirelo-$version.sha256"
rm -f "$dist/$setup" "$dist/$portable" "$dist/$sums"

# Both products are made from copies whose times and modes are the release's own: the installer
# keeps its files' times for the installed files, and the zip keeps them for its entries.
staging=$(mktemp -d "${TMPDIR:-/tmp}/mirelo_package.XXXXXX")
trap 'rm -rf "$staging"' EXIT
cp "$build/mirelo.exe" "$staging/mirelo.exe"
# Notepad of older Windows takes UTF-8 for the local code page unless the file starts with a BOM.
{
    printf '\xef\xbb\xbf'
    sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' installer/portable-readme-ja.txt
} >"$staging/README-ja.txt"
# The pages' picture goes into the installer as a file too, with its time.
cp "$build/generated/installer_side.bmp" "$staging/installer_side.bmp"
chmod 755 "$staging/mirelo.exe"
chmod 644 "$staging/README-ja.txt" "$staging/installer_side.bmp"
touch -d "@$SOURCE_DATE_EPOCH" "$staging/mirelo.exe" "$staging/README-ja.txt" \
    "$staging/installer_side.bmp"

# makensis reads relative paths from the script's folder: hand it absolute ones.
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DPROGRAM="$staging/mirelo.exe" \
    -DICON="$build/generated/mirelo.ico" -DSIDE_PICTURE="$staging/installer_side.bmp" \
    -DOUTFILE="$dist/$setup" installer/mirelo.nsi

# Entries in this order, without extra fields (-X); zip writes the times as local time, so the
# local time is UTC.
(cd "$staging" && TZ=UTC zip -q -X -9 "$dist/$portable" mirelo.exe README-ja.txt)

(cd "$dist" && sha256sum "$setup" "$portable" >"$sums")
echo "package: $dist/$setup"
echo "package: $dist/$portable"
echo "package: $dist/$sums"
