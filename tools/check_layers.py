#!/usr/bin/env python3
"""Checks that the includes between the program's folders run one way.

The folders stand in one order, from the application object at the top to the resources at the
bottom (ORDER). A file includes from its own folder and from folders below its own, never from
one above, and there are no exceptions. Every C and C++ source of every top-level folder is
read, in its subfolders too, and every include is resolved as the compiler resolves it: a quoted
name next to the including file first, then under the root (the one include folder the program
is built with), an angle-bracket name under the root; what the tree does not hold is a system
header. So `../` forms and `<tray/...>` count as what they name.

The portable core (every source whose name does not end in _win) includes nothing of the Windows
layer and, of the system's headers, only those of ALLOWED_SYSTEM_HEADERS: the C++ standard
library, zlib and libjpeg.

OUTSIDE names the top-level folders that are no part of the program (tests, tools, benchmark,
build parts, documents, installer, version control): they may include anything, and no file of
the program may include from them. A folder that CMake builds in (it holds CMakeCache.txt) stands
outside too, whatever its name. Any other top-level folder that holds a source, and a source at
the root itself, is a break: every folder of the program has its place in the order.

    tools/check_layers.py [ROOT]     exit status 0 when every rule holds; each break is printed
    tools/check_layers.py --order    prints the order, as the README shows it
"""
import os
import pathlib
import re
import sys

# The way down: a shot's press comes in at the hotkey or the tray, which opens the dialogs and
# the overlay that asks for a region; capture/ takes the screen into an image with the settings
# of the moment; encode/ makes bytes of it and shots/ a whole file. Below them the rectangles
# that every one of them measures the screen in, the thin Win32 layer and the resource ids.
ORDER = (
    "app",
    "hotkey",
    "tray",
    "dialogs",
    "overlay",
    "capture",
    "settings",
    "encode",
    "shots",
    "geometry",
    "framework",
    "resources",
)

OUTSIDE = (".ci", ".git", "bench", "build", "cmake", "docs", "installer", "tests", "tools")

# C and C++ in every spelling the compilers take, and the resource scripts, which go through
# the same preprocessor (they are Windows layer whatever their name).
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".c++", ".cp", ".h", ".hh", ".hpp", ".hxx",
                   ".h++", ".inl", ".ipp", ".tpp", ".txx", ".ixx", ".cppm")
RESOURCE_SUFFIXES = (".rc",)

# Made by the build into the generated folder, which is on the include path: (name, made from).
GENERATED = {"mirelo_version.h": "cmake/mirelo_version.h.in"}

CXX_STANDARD_HEADERS = (
    "algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex "
    "concepts condition_variable coroutine deque exception execution expected filesystem "
    "format forward_list fstream functional future generator initializer_list iomanip ios "
    "iosfwd iostream istream iterator latch limits list locale map mdspan memory "
    "memory_resource mutex new numbers numeric optional ostream print queue random ranges "
    "ratio regex scoped_allocator semaphore set shared_mutex source_location span spanstream "
    "sstream stack stacktrace stdexcept stdfloat stop_token streambuf string string_view "
    "strstream syncstream system_error thread tuple type_traits typeindex typeinfo "
    "unordered_map unordered_set utility valarray variant vector version "
    "cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal "
    "cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype "
    "assert.h ctype.h errno.h fenv.h float.h inttypes.h limits.h locale.h math.h setjmp.h "
    "signal.h stdarg.h stddef.h stdint.h stdio.h stdlib.h string.h time.h uchar.h wchar.h "
    "wctype.h").split()
# The two libraries the portable writers are built on.
PORTABLE_LIBRARY_HEADERS = ("zlib.h", "jpeglib.h", "jconfig.h", "jerror.h", "jmorecfg.h")
ALLOWED_SYSTEM_HEADERS = frozenset(CXX_STANDARD_HEADERS + list(PORTABLE_LIBRARY_HEADERS))

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"\n]+)[>"]', re.MULTILINE)


def order_text():
    return " → ".join(f"{folder}/" for folder in ORDER)


def includes(path):
    """(kind, name) of every include of the file; kind is '<' or '"'."""
    return INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace"))


def is_portable(relative):
    """A source of the portable core: C or C++ whose name does not end in _win."""
    path = pathlib.PurePosixPath(relative)
    return path.suffix.lower() in SOURCE_SUFFIXES and not path.stem.endswith("_win")


def is_build_folder(folder):
    return (folder / "CMakeCache.txt").is_file()


def sources(root):
    """Every source under the root outside OUTSIDE, as paths relative to the root."""
    found = []
    for dirpath, dirnames, filenames in os.walk(root):
        here = pathlib.Path(dirpath)
        if here == root:
            dirnames[:] = [name for name in dirnames
                           if name not in OUTSIDE and not is_build_folder(here / name)]
        dirnames.sort()
        for name in sorted(filenames):
            if name.lower().endswith(SOURCE_SUFFIXES + RESOURCE_SUFFIXES):
                found.append((here / name).relative_to(root))
    return found


def resolve(root, including, kind, name):
    """What an include names: ('tree', path relative to the root), ('outside', absolute path),
    ('generated', name), ('missing', None) for a name of the tree that names nothing, or
    ('system', name)."""
    places = [root / including.parent, root] if kind == '"' else [root]
    for place in places:
        candidate = pathlib.Path(os.path.normpath(place / name))
        if candidate.is_file():
            try:
                return "tree", candidate.relative_to(root)
            except ValueError:
                return "outside", candidate
    if name in GENERATED:
        return "generated", name
    first = pathlib.PurePosixPath(name).parts[0]
    if first == ".." or (root / first).is_dir():
        return "missing", None
    return "system", name


def breaks(root):
    root = pathlib.Path(root)
    rank = {folder: index for index, folder in enumerate(ORDER)}
    found = []
    unplaced = set()
    for relative in sources(root):
        where = relative.as_posix()
        top = relative.parts[0] if len(relative.parts) > 1 else None
        if top is None:
            found.append(f"{where}: a source at the root, in no folder of the order")
            continue
        if top not in rank:
            if top not in unplaced:
                unplaced.add(top)
                found.append(f"{where}: {top}/ holds sources but has no place in the order "
                             f"{order_text()}")
            continue
        portable = is_portable(where)
        for kind, name in includes(root / relative):
            shown = f'#include {kind}{name}{">" if kind == "<" else chr(34)}'
            what, target = resolve(root, relative, kind, name)
            if what == "outside":
                found.append(f"{where}: {shown} reaches outside the tree, to {target}")
            elif what == "missing":
                found.append(f"{where}: {shown} names no file of the tree")
            elif what == "system":
                if portable and name not in ALLOWED_SYSTEM_HEADERS:
                    found.append(f"{where}: {shown}: the portable core includes no system header "
                                 "but the C++ standard library's, zlib's and libjpeg's")
            elif what == "tree":
                other = target.as_posix()
                other_top = target.parts[0] if len(target.parts) > 1 else None
                if other_top not in rank:
                    found.append(f"{where}: {shown} names {other}, which is no part of the "
                                 "program's folders")
                    continue
                if rank[other_top] < rank[top]:
                    found.append(f"{where}: {shown} reaches up: {other_top}/ stands above "
                                 f"{top}/")
                if portable and not is_portable(other):
                    found.append(f"{where}: {shown}: the portable core may not include the "
                                 f"Windows layer ({other})")
    return found


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--order":
        print(order_text())
        return 0
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    found = breaks(root.resolve())
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include rules broken; the order is {order_text()}")
    else:
        print("every include rule holds")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
