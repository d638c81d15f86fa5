#include "settings/registry_profile_store_win.h"

#include <utility>
#include <vector>

namespace {

class RegistryKey {
  public:
    explicit RegistryKey(HKEY key) : key_(key) {}
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey() {
        if (key_ != nullptr) {
            ::RegCloseKey(key_);
        }
    }
    HKEY Get() const { return key_; }

  private:
    HKEY key_;
};

}  // namespace

RegistryProfileStore::RegistryProfileStore(std::wstring company, std::wstring application)
    : CompanyKey(L"Software\\" + company),
      ApplicationKey(CompanyKey + L"\\" + application),
      ApplicationName(std::move(application)) {}

HKEY RegistryProfileStore::OpenSection(const std::wstring& section) const {
    HKEY key = nullptr;
    std::wstring path = ApplicationKey + L"\\" + section;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_READ | KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return nullptr;
    }
    return key;
}

int32_t RegistryProfileStore::GetProfileInt(const std::wstring& section, const std::wstring& entry,
                                            int32_t defaultValue) {
    RegistryKey key(OpenSection(section));
    if (key.Get() == nullptr) {
        return defaultValue;
    }
    DWORD value = 0;
    DWORD size = sizeof(value);
    DWORD type = 0;
    LONG status = ::RegQueryValueExW(key.Get(), entry.c_str(), nullptr, &type,
                                     reinterpret_cast<BYTE*>(&value), &size);
    // Four bytes of any type read as the number; anything else is the default.
    if (status != ERROR_SUCCESS || size != sizeof(value)) {
        return defaultValue;
    }
    return static_cast<int32_t>(value);
}

std::wstring RegistryProfileStore::GetProfileString(const std::wstring& section,
                                                    const std::wstring& entry,
                                                    const std::wstring& defaultValue) {
    RegistryKey key(OpenSection(section));
    if (key.Get() == nullptr) {
        return defaultValue;
    }
    DWORD type = 0;
    DWORD size = 0;
    if (::RegQueryValueExW(key.Get(), entry.c_str(), nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS) {
        return defaultValue;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        return defaultValue;
    }
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (::RegQueryValueExW(key.Get(), entry.c_str(), nullptr, &type,
                           reinterpret_cast<BYTE*>(buffer.data()), &bytes) != ERROR_SUCCESS) {
        return defaultValue;
    }
    size_t length = bytes / sizeof(wchar_t);
    std::wstring text(buffer.data(), length);
    // The stored data normally ends with its terminating zero; the text ends at the first one.
    size_t end = text.find(L'\0');
    if (end != std::wstring::npos) {
        text.resize(end);
    }
    return text;
}

void RegistryProfileStore::WriteProfileInt(const std::wstring& section, const std::wstring& entry,
                                           int32_t value) {
    RegistryKey key(OpenSection(section));
    if (key.Get() == nullptr) {
        return;
    }
    DWORD data = static_cast<DWORD>(value);
    ::RegSetValueExW(key.Get(), entry.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                     sizeof(data));
}

void RegistryProfileStore::WriteProfileString(const std::wstring& section,
                                              const std::wstring& entry, const std::wstring& text) {
    RegistryKey key(OpenSection(section));
    if (key.Get() == nullptr) {
        return;
    }
    ::RegSetValueExW(key.Get(), entry.c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void RegistryProfileStore::Unregister() {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, ApplicationKey.c_str());

    HKEY company = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, CompanyKey.c_str(), 0, KEY_READ, &company) !=
        ERROR_SUCCESS) {
        return;
    }
    DWORD subkeys = 0;
    LONG status = ::RegQueryInfoKeyW(company, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr);
    ::RegCloseKey(company);
    if (status == ERROR_SUCCESS && subkeys == 0) {
        ::RegDeleteKeyW(HKEY_CURRENT_USER, CompanyKey.c_str());
    }
}
