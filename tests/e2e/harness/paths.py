"""Where things are: the work tree, the Windows build and its program, the Wine prefix, the
tests' helper program, the release that tools/package.sh made and the folder for the pictures
of failures.
Each comes from its environment variable (see the package's docstring) or its default."""

import os
from pathlib import Path

REPO_ROOT = Path(__file__).resolve().parents[3]


def build_dir():
    return Path(os.environ.get("MIRELO_BUILD_DIR", REPO_ROOT / "build" / "windows")).resolve()


def prefix_dir():
    """The Wine prefix of the run's session: one of its own for each module that runs beside
    others (tests/e2e/run_e2e.py), else the build folder's."""
    return Path(os.environ.get("MIRELO_E2E_PREFIX", build_dir() / "wineprefix")).resolve()


def template_prefix():
    """A ready prefix that the run's prefix is copied from when it has none, or None."""
    template = os.environ.get("MIRELO_E2E_TEMPLATE")
    return Path(template).resolve() if template else None


def exe_path():
    return Path(os.environ.get("MIRELO_EXE", build_dir() / "mirelo.exe")).resolve()


def helper_exe():
    """The small Windows program of the tests (tests/e2e/helpers), built with mirelo.exe."""
    path = build_dir() / "mirelo_e2e_helper.exe"
    if not path.exists():
        raise FileNotFoundError(f"{path} is missing: build the Windows build first")
    return path


def dist_dir():
    return Path(os.environ.get("MIRELO_DIST_DIR", REPO_ROOT / "build" / "dist")).resolve()


def dist_product(pattern):
    """The one product of tools/package.sh whose name matches the glob, e.g. "*-setup.exe"."""
    found = sorted(dist_dir().glob(pattern))
    if len(found) != 1:
        raise FileNotFoundError(f"expected one {pattern} in {dist_dir()}, found {len(found)}: "
                                "run tools/package.sh first")
    return found[0]


def artifacts_dir():
    return Path(os.environ.get("MIRELO_E2E_ARTIFACTS", build_dir() / "e2e-artifacts"))
