#include "dialogs/placeholder_text.h"

std::wstring FillPlaceholders(const std::wstring& format, const std::vector<std::wstring>& values) {
    std::wstring text;
    for (size_t i = 0; i < format.size(); ++i) {
        const wchar_t next = i + 1 < format.size() ? format[i + 1] : L'\0';
        if (format[i] == L'%' && next >= L'1' && next <= L'9') {
            const auto index = static_cast<size_t>(next - L'1');
            if (index < values.size()) {
                text += values[index];
            }
            ++i;
            continue;
        }
        text += format[i];
    }
    return text;
}
