#!/usr/bin/env python3
"""The include check finds each kind of break in a small tree, naming the file and the include,
and passes a clean one; the README shows the order that the check holds the tree to. (The real
tree is checked by the test include_rules.)"""
import pathlib
import re
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))
import check_layers  # noqa: E402

# One include down each step of the order, and every form the rules allow: a subfolder, `../`
# going down, a name next to the file, the angle-bracket form of a header of the tree, the
# generated version header, the system headers the portable core may use, the Windows SDK in the
# Windows layer, and tests/ and a build folder including anything. Every header of the tree that
# is named here is made (empty) unless given.
CLEAN = {
    "app/mirelo_app_win.cpp": '#include "hotkey/held_key_thread_win.h"\n#include <shlobj.h>\n',
    "hotkey/hotkey_dispatch_win.cpp": '#include "tray/main_frame_win.h"\n',
    "tray/main_frame_win.h": '#include "dialogs/hotkey_owner_win.h"\n#include "../tray/messages.h"\n',
    "tray/tray_menu_win.cpp": '#include "dialogs/setting_dialog_win.h"\n',
    "tray/messages.h": "",
    "dialogs/setting_dialog_win.cpp": '#include "overlay/region_choice_win.h"\n#include "mirelo_version.h"\n',
    "overlay/region_choice_win.h": '#include <capture/bmdc_win.h>\n',
    "capture/bmdc_win.h": '#include "settings/settings_host_win.h"\n',
    "capture/ranges/range_win.cpp": '#include "../../settings/settings.h"\n#include "range_win.h"\n',
    "settings/settings.h": '#include "encode/pixel_rows.h"\n#include "shots/join_path.h"\n',
    "encode/jpeg_writer.cpp": "#include <cstdio>\n#include <jpeglib.h>\n#include <jerror.h>\n",
    "encode/png_writer.cpp": '#include <zlib.h>\n#include <string_view>\n#include "shots/image_signatures.h"\n',
    "shots/join_path.cpp": '#include "shots/join_path.h"\n#include "geometry/rect.h"\n#include <stdint.h>\n',
    "geometry/rect_win.h": '#include <windows.h>\n#include "geometry/rect.h"\n#include "framework/sync_win.h"\n',
    "framework/application_win.cpp": '#include "resources/resource.h"\n#include <gdiplus.h>\n',
    "framework/dialog_placement.h": "#include <algorithm>\n",
    "resources/mirelo.rc": '#include <windows.h>\n#include "resource.h"\n#include "mirelo_version.h"\n',
    "tests/win/anything_win.cpp": '#include "app/mirelo_app_win.h"\n#include <shlobj.h>\n',
    "tools/probe.cpp": '#include "../tray/main_frame_win.h"\n',
    "out/CMakeCache.txt": "",
    "out/libjpeg-turbo/jcapi.c": '#include "jinclude.h"\n',
}

UP = "reaches up"
UNPLACED = "has no place in the order"
ROOTED = "a source at the root"
FOREIGN = "no part of the program's folders"
BEYOND = "reaches outside the tree"
NOTHING = "names no file of the tree"
WINDOWS = "may not include the Windows layer"
SYSTEM = "includes no system header but"

# (file, the include it gets, the reason the report must give). Each is a break of its own in
# the clean tree; the report's line names the file and, but for a folder with no place, the
# include as written.
BREAKS = [
    # Up the order, from each folder once.
    ("hotkey/held_key.cpp", '"app/mirelo_app_win.h"', UP),
    ("tray/tray_icon_win.cpp", '"hotkey/hotkey_dispatch_win.h"', UP),
    ("dialogs/setting_dialog_win.cpp", '"tray/main_frame_win.h"', UP),
    ("overlay/cover_win.cpp", '"dialogs/setting_dialog_win.h"', UP),
    ("capture/saved_shot_win.h", '"tray/clipboard_choice.h"', UP),
    ("capture/region_win.cpp", '"overlay/region_choice_win.h"', UP),
    ("settings/settings.cpp", '"capture/shot_choices.h"', UP),
    ("encode/png_writer.cpp", '"settings/settings.h"', UP),
    ("shots/shot_names.cpp", '"encode/byte_sink.h"', UP),
    ("geometry/rect.h", '"shots/shot_format.h"', UP),
    ("resources/resource.h", '"framework/window_win.h"', UP),
    # framework/ reaching up: to the rectangles, the settings, the top.
    ("framework/dialog_placement.h", '"geometry/rect.h"', UP),
    ("framework/window_win.cpp", '"settings/settings.h"', UP),
    ("framework/application_win.cpp", '"app/mirelo_app_win.h"', UP),
    # `../` and the angle-bracket form count as what they name.
    ("shots/shot_names.cpp", '"../tray/messages.h"', UP),
    ("encode/x.h", '"../capture/./bmdc_win.h"', UP),
    ("shots/save_folder_win.cpp", "<tray/messages.h>", UP),
    # Subfolders are read, with their relative names.
    ("shots/deep/deeper/name_win.cpp", '"app/mirelo_app_win.h"', UP),
    ("capture/ranges/range_win.cpp", '"../../dialogs/setting_dialog_win.h"', UP),
    ("framework/parts/frame_win.h", '"../../tray/messages.h"', UP),
    # Every spelling of C and C++, and the resource scripts.
    ("shots/paths.hpp", '"tray/messages.h"', UP),
    ("encode/rows.inl", '"capture/bmdc_win.h"', UP),
    ("encode/rows.ipp", '"capture/bmdc_win.h"', UP),
    ("shots/a.hh", '"hotkey/held_key_thread_win.h"', UP),
    ("shots/a.cc", '"overlay/region_choice_win.h"', UP),
    ("shots/a.cxx", '"dialogs/hotkey_owner_win.h"', UP),
    ("shots/a.c", '"settings/settings.h"', UP),
    ("shots/a.hxx", '"settings/settings.h"', UP),
    ("shots/a.tpp", '"settings/settings.h"', UP),
    ("framework/menus.rc", '"dialogs/setting_dialog_win.h"', UP),
    # A folder with no place in the order, a source in no folder, and a header of either.
    ("gadgets/widget.cpp", '"shots/join_path.h"', UNPLACED),
    ("stray.cpp", '"shots/join_path.h"', ROOTED),
    ("capture/x_win.cpp", '"gadgets/widget.h"', FOREIGN),
    # Out of the program: the tests, a build folder, beyond the root.
    ("capture/x_win.cpp", '"tests/win/anything_win.cpp"', FOREIGN),
    ("overlay/x_win.cpp", '"out/libjpeg-turbo/jcapi.c"', FOREIGN),
    ("shots/x.cpp", '"../../beyond.h"', BEYOND),
    ("capture/ranges/x_win.cpp", '"../../../beyond.h"', BEYOND),
    # A name of the tree that names nothing is no system header.
    ("capture/x_win.cpp", '"tray/gone.h"', NOTHING),
    ("capture/x.cpp", '"../nowhere/gone.h"', NOTHING),
    # The portable core: no Windows layer, no system header but those allowed, in either form.
    ("geometry/rect.h", '"geometry/rect_win.h"', WINDOWS),
    ("shots/join_path.cpp", '"framework/sync_win.h"', WINDOWS),
    ("shots/join_path.cpp", "<windows.h>", SYSTEM),
    ("shots/join_path.cpp", "<shlobj.h>", SYSTEM),
    ("encode/png_writer.cpp", '"windows.h"', SYSTEM),
    ("encode/band_runner.h", "<pthread.h>", SYSTEM),
    ("capture/ranges/range.cpp", "<winuser.h>", SYSTEM),
    ("settings/settings.cpp", "<gdiplus.h>", SYSTEM),
    ("shots/names.inl", "<shellapi.h>", SYSTEM),
]


def tree(root, files):
    """Writes the files, and makes every header of the tree they name (root-relative) empty."""
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")
    for text in list(files.values()):
        for _, named in check_layers.INCLUDE.findall(text):
            if "/" in named and not named.startswith(".") and not named.endswith("gone.h"):
                path = root / named
                if not path.exists():
                    path.parent.mkdir(parents=True, exist_ok=True)
                    path.write_text("", encoding="utf-8")
    # A header beyond the root, which a `../` form could reach.
    (root.parent / "beyond.h").write_text("", encoding="utf-8")


def main():
    failures = []
    cases = 0
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder) / "clean" / "tree"
        tree(root, CLEAN)
        cases += 1
        if check_layers.breaks(root):
            failures.append(f"the clean tree is reported: {check_layers.breaks(root)}")
    for name, included, reason in BREAKS:
        cases += 1
        line = f"#include {included}\n"
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder) / "tree"
            tree(root, {**CLEAN, name: CLEAN.get(name, "") + line})
            found = check_layers.breaks(root)
            named = "" if reason in (UNPLACED, ROOTED) else line.strip()
            if not any(f.startswith(f"{name}: ") and named in f and reason in f for f in found):
                failures.append(f"{name} with {line.strip()!r}: not reported as {reason!r} "
                                f"({found})")
    cases += 1
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    if not re.search(rf"^ +{re.escape(check_layers.order_text())}$", readme, re.MULTILINE):
        failures.append(f"README.md does not show the order {check_layers.order_text()}")
    for line in failures:
        print(line)
    print(f"{cases - len(failures)} of {cases} cases judged right")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
