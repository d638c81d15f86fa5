#pragma once

#include <string>

// folder + name when the folder ends with a backslash, otherwise folder + "\" + name; an
// empty folder gives "\" + name.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);
