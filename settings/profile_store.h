#pragma once
// The per-user settings store: the six profile operations the program relies on. The
// registry implements it on Windows; MemoryProfileStore keeps the same semantics in memory.

#include <cstdint>
#include <string>

class ProfileStore {
  public:
    virtual ~ProfileStore() = default;

    // The stored 32-bit value when it exists and holds exactly 4 bytes, whatever its type;
    // otherwise the default.
    virtual int32_t GetProfileInt(const std::wstring& section, const std::wstring& entry,
                                  int32_t defaultValue) = 0;
    // The stored text when the value exists, the empty text included; otherwise the default.
    virtual std::wstring GetProfileString(const std::wstring& section, const std::wstring& entry,
                                          const std::wstring& defaultValue) = 0;
    virtual void WriteProfileInt(const std::wstring& section, const std::wstring& entry,
                                 int32_t value) = 0;
    virtual void WriteProfileString(const std::wstring& section, const std::wstring& entry,
                                    const std::wstring& text) = 0;
    // Deletes the application key with everything in it, then the company key when nothing
    // else is left under it.
    virtual void Unregister() = 0;
};
