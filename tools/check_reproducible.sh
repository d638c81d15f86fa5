#!/usr/bin/env bash
# Checks that the release can be checked against its source: builds it a second time, from a
# clean clone of the commit (HEAD) at another path, and compares the SHA-256 of mirelo.exe, the setup
# program and the portable zip with those of the release that tools/package.sh has already made.
#
#   tools/check_reproducible.sh [WINDOWS_BUILD [DIST_DIR]]
#
# WINDOWS_BUILD and DIST_DIR are the folders of that first release (default build/windows and
# build/dist). The copy and its build go into MIRELO_REPRODUCE_DIR (default build/reproduce),
# which is made afresh and removed again when the sums agree; it is reached through a link in
# the temporary folder. Only what is committed reaches the clone: a work tree with changes or
# untracked files is named as such, since its first build may hold what the commit does not. Only what the release needs is built there (tools/package.sh builds
# mirelo.exe alone, with the libraries it links).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
first_build=$(cd "${1:-build/windows}" && pwd)
first_dist=$(cd "${2:-build/dist}" && pwd)
reproduce=${MIRELO_REPRODUCE_DIR:-build/reproduce}

version=$(sed -nE 's/^#define MIRELO_VERSION_TEXT "([^"]+)"$/\1/p' \
    "$first_build/generated/mirelo_version.h")
products=("Mirelo-$version-setup.exe" "Mirelo-$version-portable.zip")
for product in "${products[@]}"; do
    if [[ ! -f $first_dist/$product ]]; then
        echo "reproducible: $first_dist/$product is missing; run tools/package.sh first" >&2
        exit 1
    fi
done

commit=$(git rev-parse HEAD)
dirty=$(git status --porcelain --untracked-files=all)
if [[ -n $dirty ]]; then
    echo "reproducible: the work tree is dirty (changed or untracked files); the second build is" \
        "made from commit $commit alone" >&2
fi

# The clone is given the time the first release took.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH

rm -rf "$reproduce"
mkdir -p "$reproduce"
reproduce=$(cd "$reproduce" && pwd)
tree="$reproduce/tree"
mkdir -p "$tree"
# A clone of the commit, not a copy of the work tree: nothing uncommitted gets in.
git clone --quiet --no-checkout --no-hardlinks "$root" "$tree"
if ! git -C "$tree" cat-file -e "$commit^{commit}" 2>/dev/null; then
    git -C "$tree" fetch --quiet "$root" "$commit"  # a commit on no branch
fi
git -C "$tree" checkout --quiet --detach "$commit"
# What the first build fetched from Debian's archive (tools/fetch_debian_source.sh) is handed
# over as a download would be, so that the copy needs no network; it is built afresh.
for fetched in "$first_build"/*/source; do
    [[ -f $fetched ]] || continue
    from=$(dirname "$fetched")
    to="$tree/build/windows/$(basename "$from")"
    mkdir -p "$to"
    cp -a "$fetched" "$from/$(cat "$fetched")" "$to/"
    if [[ -d $from/debian-files ]]; then
        cp -a "$from/debian-files" "$to/"
    fi
done
# The copy is built through a link in the temporary folder: a path that differs from the
# first build's from its first characters, of another length, so that even a path that a
# tool cut short in a file (a name in a symbol table, say) shows in the sums.
link=$(mktemp -u "${TMPDIR:-/tmp}/mirelo-reproduce.XXXXXX")
ln -s "$tree" "$link"
trap 'rm -f "$link"' EXIT
(cd "$link" && MIRELO_WINDOWS_BUILD=build/windows MIRELO_DIST_DIR=build/dist tools/package.sh)

same=1
compare() {  # name, first file, second file
    local first second
    first=$(sha256sum <"$2" | cut -d' ' -f1)
    second=$(sha256sum <"$3" | cut -d' ' -f1)
    if [[ $first == "$second" ]]; then
        echo "reproducible: $1 $first in both builds"
    else
        echo "reproducible: $1 differs: $first ($2) and $second ($3)" >&2
        same=0
    fi
}
compare mirelo.exe "$first_build/mirelo.exe" "$tree/build/windows/mirelo.exe"
for product in "${products[@]}"; do
    compare "$product" "$first_dist/$product" "$tree/build/dist/$product"
done
if [[ $same == 1 ]]; then
    rm -rf "$reproduce"
    exit 0
fi
echo "reproducible: both builds are kept in $reproduce" >&2
if [[ -n $dirty ]]; then
    echo "reproducible: the work tree is dirty: commit the changes, build again, check again" >&2
fi
exit 1
