"""The registry as the program keeps it: its keys, the values of a key read through
`reg export` (which keeps Japanese texts exact) and values written with `reg add`, all in the
session's prefix."""

import re
import tempfile
from pathlib import Path

from .files import unix_to_windows

COMPANY_KEY = r"HKCU\Software\Tarnwick"
APP_KEY = COMPANY_KEY + r"\Mirelo"
SETTINGS_KEY = APP_KEY + r"\Settings"


def parse_reg_export(text):
    """{key path: {value name: value}} from the text of `reg export`.

    REG_SZ -> str, REG_DWORD -> int (unsigned; see signed32), REG_BINARY -> bytes, other
    types -> ('hex(N)', bytes).
    The default value has the name ''.
    """
    keys = {}
    current = None
    lines = text.replace("\r\n", "\n").split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        while line.endswith("\\") and i < len(lines):  # hex data continues on the next line
            line = line[:-1] + lines[i].strip()
            i += 1
        if line.startswith("[") and line.endswith("]"):
            current = keys.setdefault(line[1:-1], {})
            continue
        if current is None or not line or line.startswith(";"):
            continue
        if line.startswith("@="):
            name, rest = "", line[2:]
        elif line.startswith('"'):
            j = 1
            name = ""
            while line[j] != '"':
                if line[j] == "\\":
                    j += 1
                name += line[j]
                j += 1
            rest = line[j + 2 :]  # past the closing quote and '='
        else:
            continue
        current[name] = _parse_reg_data(rest)
    return keys


def signed32(value):
    """A REG_DWORD as the program reads it into a signed 32-bit integer."""
    return value - (1 << 32) if value >= 1 << 31 else value


def _parse_reg_data(rest):
    if rest.startswith('"'):
        out = ""
        j = 1
        while j < len(rest) and rest[j] != '"':
            if rest[j] == "\\" and j + 1 < len(rest):
                j += 1
                out += {"n": "\n", "0": "\0"}.get(rest[j], rest[j])
            else:
                out += rest[j]
            j += 1
        return out
    if rest.startswith("dword:"):
        return int(rest[6:], 16)
    if rest.startswith("hex:"):
        return bytes(int(b, 16) for b in rest[4:].split(",") if b)
    m = re.match(r"(hex\([0-9a-fA-F]+\)):(.*)", rest)
    if m:
        return (m.group(1), bytes(int(b, 16) for b in m.group(2).split(",") if b))
    return rest



class Registry:
    """Reads and writes the registry of a session's prefix with Wine's `reg`."""

    def __init__(self, session):
        self.session = session

    def key_exists(self, key):
        return self.session.wine("reg", "query", key).returncode == 0

    def export(self, key):
        """{value name: value} of one key (not its subkeys); None when the key does not exist.

        Goes through `reg export`, which writes UTF-16, so Japanese texts come back exactly
        (`reg query` prints them as '?').
        """
        with tempfile.TemporaryDirectory() as tmp:
            target = Path(tmp) / "export.reg"
            # Wine's reg wants a Windows path for the file; Z: is the Unix root.
            result = self.session.wine("reg", "export", key,
                                       unix_to_windows(target, self.session.prefix), "/y")
            if result.returncode != 0 or not target.exists():
                return None
            text = target.read_bytes().decode("utf-16")
        wanted = key.replace("HKCU\\", "HKEY_CURRENT_USER\\", 1).lower()
        for name, values in parse_reg_export(text.lstrip("\ufeff")).items():
            if name.lower() == wanted:
                return values
        return {}

    def value(self, key, name):
        """One value (see parse_reg_export for the types), or None when it is not there."""
        values = self.export(key)
        return None if values is None else values.get(name)

    def settings(self):
        """The program's stored settings, {name: value}; None when the key does not exist."""
        return self.export(SETTINGS_KEY)

    def add(self, key, name, value, kind=None):
        """Writes one value. int -> REG_DWORD (negative numbers as their 32-bit pattern),
        str -> REG_SZ, bytes -> REG_BINARY; `kind` overrides the type (e.g. 'REG_QWORD')."""
        if isinstance(value, bytes):
            kind, data = kind or "REG_BINARY", value.hex()
        elif isinstance(value, int):
            kind = kind or "REG_DWORD"
            # reg add takes DWORDs unsigned: -1 is written as 4294967295.
            data = str(value & 0xFFFFFFFF if kind == "REG_DWORD" else value)
        else:
            kind, data = kind or "REG_SZ", value
        self.session.wine("reg", "add", key, "/v", name, "/t", kind, "/d", data, "/f",
                          check=True)

    def add_setting(self, name, value, kind=None):
        self.add(SETTINGS_KEY, name, value, kind)

    def delete_key(self, key):
        self.session.wine("reg", "delete", key, "/f")

    def reset_program_key(self):
        """Removes everything the program stores: HKCU\\Software\\Tarnwick."""
        self.delete_key(COMPANY_KEY)
        if self.key_exists(COMPANY_KEY):
            raise RuntimeError(f"could not delete {COMPANY_KEY}")
