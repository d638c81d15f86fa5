#pragma once
// The profile store in memory, with the registry's read semantics: values carry a type and
// their raw bytes, so the tests can store what a hand edit of the registry could leave.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "settings/profile_store.h"

class MemoryProfileStore : public ProfileStore {
  public:
    enum class ValueType { Number, Text, Binary };
    struct Value {
        ValueType type = ValueType::Binary;
        std::vector<uint8_t> bytes;
    };

    int32_t GetProfileInt(const std::wstring& section, const std::wstring& entry,
                          int32_t defaultValue) override;
    std::wstring GetProfileString(const std::wstring& section, const std::wstring& entry,
                                  const std::wstring& defaultValue) override;
    void WriteProfileInt(const std::wstring& section, const std::wstring& entry,
                         int32_t value) override;
    void WriteProfileString(const std::wstring& section, const std::wstring& entry,
                            const std::wstring& text) override;
    void Unregister() override;

    // For tests: any value as raw bytes, and what the store holds.
    void SetRaw(const std::wstring& section, const std::wstring& entry, Value value);
    bool HasSection(const std::wstring& section) const;
    bool Has(const std::wstring& section, const std::wstring& entry) const;
    int WriteCount() const { return writes_; }

  private:
    std::map<std::wstring, std::map<std::wstring, Value>> sections_;
    int writes_ = 0;
};
