#!/usr/bin/env python3
"""Shows that Mirelo works on a machine without a screen: starts it on a private Xvfb inside a
Wine virtual desktop, presses the hotkey once, waits for the shot file, prints its path, and
stops everything it started. The build folder comes from MIRELO_BUILD_DIR (tools/run_mirelo.sh
sets it); the program keeps its settings in that build's Wine prefix.
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from harness.keys import Keyboard  # noqa: E402  (needs the path above)
from harness.program import Mirelo  # noqa: E402
from harness.registry import Registry  # noqa: E402
from harness.screen import Screen  # noqa: E402
from harness.session import close_current, current  # noqa: E402
from harness.waits import WaitTimeout, wait_for  # noqa: E402

HOTKEY = "ctrl+shift+F12"


def main():
    session = current()
    mirelo = Mirelo(session)
    registry = Registry(session)
    keyboard = Keyboard(session)
    screen = Screen(session)
    if mirelo.is_running():
        print("mirelo.exe already runs in this prefix", file=sys.stderr)
        return 1
    try:
        mirelo.start()
        try:
            # The normal icon shows once the hotkey is registered.
            screen.wait_for_tray_icon(names=("tray_normal",), timeout=20)
        except WaitTimeout:
            print("no tray icon with a registered hotkey; pressing the hotkey anyway",
                  file=sys.stderr)
        stored = (registry.settings() or {}).get("SaveDirectory")
        folder_windows = stored if isinstance(stored, str) and stored else \
            session.default_save_folder()
        folder = session.to_unix(folder_windows)
        before = set(folder.glob("mlo-*")) if folder.is_dir() else set()
        keyboard.key(HOTKEY)

        def new_shot():
            # A shot takes its name only once it is written.
            if not folder.is_dir():
                return None
            return [path for path in sorted(folder.glob("mlo-*"))
                    if path not in before and path.suffix.lower() in (".png", ".jpg")]
        try:
            shots = wait_for(new_shot, 30, 0.2, f"a shot file in {folder}")
        except WaitTimeout as error:
            print(f"run_mirelo: {error}", file=sys.stderr)
            return 1
        print(f"saved: {shots[0]}  ({session.to_windows(shots[0])})")
        return 0
    finally:
        if mirelo.is_running() and not mirelo.stop():
            mirelo.kill()
        close_current()


if __name__ == "__main__":
    sys.exit(main())
