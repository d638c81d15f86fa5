#pragma once
// What tells a temporary shot file of this program from another program's file under a name
// of the same form: its first bytes. The writers put their image's signature first and hand
// every write straight to the file in order, so a file of theirs, finished or cut short by a
// kill at any moment, is empty or begins with the signature of its format.

#include <cstddef>
#include <cstdint>
#include <string>

// The most first bytes that LooksWrittenByTheProgram looks at.
constexpr size_t LEFTOVER_BYTES_LOOKED_AT = 8;

// The format a temporary shot name is written in (FORMAT_PNG, FORMAT_JPEG) by its extension
// before ".tmp"; -1 for a name that is not one.
int32_t FormatOfTemporaryShotName(const std::wstring& name);

// Whether a temporary shot file of the format with these first bytes (as many as the file has,
// up to LEFTOVER_BYTES_LOOKED_AT) is one the program's writer made: none at all, or the start
// of the format's signature, all of it when the file is that long.
bool LooksWrittenByTheProgram(int32_t format, const uint8_t* first, size_t size);
