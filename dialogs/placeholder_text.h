#pragma once
// Texts of the resources with values put in: %1 is the first value, %2 the second, up to %9.

#include <string>
#include <vector>

// Each %N is replaced by the Nth value, or by nothing when there is no such value; any other %
// stays as it is.
std::wstring FillPlaceholders(const std::wstring& format, const std::vector<std::wstring>& values);
