#include "settings/memory_profile_store.h"

#include <cstring>

int32_t MemoryProfileStore::GetProfileInt(const std::wstring& section, const std::wstring& entry,
                                          int32_t defaultValue) {
    auto& values = sections_[section];  // opening a section creates it, as in the registry
    auto found = values.find(entry);
    if (found == values.end() || found->second.bytes.size() != sizeof(int32_t)) {
        return defaultValue;
    }
    int32_t value = 0;
    std::memcpy(&value, found->second.bytes.data(), sizeof(value));
    return value;
}

std::wstring MemoryProfileStore::GetProfileString(const std::wstring& section,
                                                  const std::wstring& entry,
                                                  const std::wstring& defaultValue) {
    auto& values = sections_[section];
    auto found = values.find(entry);
    if (found == values.end() || found->second.type != ValueType::Text) {
        return defaultValue;
    }
    const auto& bytes = found->second.bytes;
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
    return text;
}

void MemoryProfileStore::WriteProfileInt(const std::wstring& section, const std::wstring& entry,
                                         int32_t value) {
    Value stored{ValueType::Number, std::vector<uint8_t>(sizeof(value))};
    std::memcpy(stored.bytes.data(), &value, sizeof(value));
    sections_[section][entry] = std::move(stored);
    ++writes_;
}

void MemoryProfileStore::WriteProfileString(const std::wstring& section, const std::wstring& entry,
                                            const std::wstring& text) {
    Value stored{ValueType::Text, std::vector<uint8_t>(text.size() * sizeof(wchar_t))};
    std::memcpy(stored.bytes.data(), text.data(), stored.bytes.size());
    sections_[section][entry] = std::move(stored);
    ++writes_;
}

void MemoryProfileStore::Unregister() {
    sections_.clear();
}

void MemoryProfileStore::SetRaw(const std::wstring& section, const std::wstring& entry,
                                Value value) {
    sections_[section][entry] = std::move(value);
}

bool MemoryProfileStore::HasSection(const std::wstring& section) const {
    return sections_.count(section) != 0;
}

bool MemoryProfileStore::Has(const std::wstring& section, const std::wstring& entry) const {
    auto found = sections_.find(section);
    return found != sections_.end() && found->second.count(entry) != 0;
}
