#!/usr/bin/env bash
# Fetches a Debian source package by name and unpacks it with Debian's patches applied:
#
#   tools/fetch_debian_source.sh PACKAGE FOLDER
#
# The sources come from the archive that the machine's own apt uses, the suite of its release,
# component main, through a sources list and package lists of this script's own under
# FOLDER/apt, so the machine's apt configuration is neither read for packages nor changed.
# apt checks the files against the signed index; dpkg-source (dpkg-dev) unpacks them.
#
# Once done, FOLDER/source names the unpacked tree (relative to FOLDER) and later calls do
# nothing, so a build that has its sources needs no network.
set -euo pipefail
[[ $# -eq 2 ]] || {
    echo "usage: $0 PACKAGE FOLDER" >&2
    exit 2
}
package=$1
mkdir -p "$2"
folder=$(cd "$2" && pwd)
marker=$folder/source

if [[ -f $marker ]] && [[ -d $folder/$(cat "$marker") ]]; then
    exit 0
fi

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[[ -n $codename ]] || {
    echo "$0: /etc/os-release names no release" >&2
    exit 1
}

# The archive's address and key: from the entry for the release in the deb822 lists, else
# from a one-line list.
archive=
keyring=
for list in /etc/apt/sources.list.d/*.sources; do
    [[ -f $list ]] || continue
    read -r archive keyring < <(awk -v suite="$codename" '
        function flush() {
            if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ") && uri != "" && !found) {
                print uri, key; found = 1
            }
            types = ""; suites = ""; uri = ""; key = ""
        }
        /^[[:space:]]*$/ { flush(); next }
        /^[[:space:]]*#/ { next }
        /^Types:/ { sub(/^Types:[[:space:]]*/, ""); types = $0 }
        /^Suites:/ { sub(/^Suites:[[:space:]]*/, ""); suites = $0 }
        /^URIs:/ { sub(/^URIs:[[:space:]]*/, ""); split($0, uris, /[[:space:]]+/); uri = uris[1] }
        /^Signed-By:/ { sub(/^Signed-By:[[:space:]]*/, ""); key = $0 }
        END { flush() }' "$list") || true
    [[ -n $archive ]] && break
done
if [[ -z $archive ]]; then
    for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -f $list ]] || continue
        archive=$(awk -v suite="$codename" '
            $1 == "deb" {
                i = 2
                if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                if ($(i + 1) == suite) { print $i; exit }
            }' "$list")
        [[ -n $archive ]] && break
    done
fi
[[ -n $archive ]] || {
    echo "$0: no apt source for $codename on this machine" >&2
    exit 1
}

apt_dir=$folder/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
options=""
[[ -n $keyring && -f $keyring ]] && options="[signed-by=$keyring] "
echo "deb-src ${options}${archive} ${codename} main" >"$apt_dir/sources.list"
apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/parts"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
)
# As root apt downloads as its own user, which may not write here; the files are checked
# against the signed index either way.
[[ $(id -u) -eq 0 ]] && apt_options+=(-o "APT::Sandbox::User=root")

echo "fetch_debian_source: $package from $archive $codename main"
apt-get -q "${apt_options[@]}" update
work=$folder/unpack
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && apt-get -q "${apt_options[@]}" source --only-source "$package")

tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n1)
[[ -n $tree ]] || {
    echo "$0: apt-get source unpacked nothing" >&2
    exit 1
}
name=$(basename "$tree")
rm -rf "${folder:?}/$name"
mv "$tree" "$folder/$name"
mkdir -p "$folder/debian-files"
find "$work" -maxdepth 1 -type f -exec mv {} "$folder/debian-files/" \;
rm -rf "$work"
echo "$name" >"$marker"
echo "fetch_debian_source: $package unpacked in $folder/$name"
