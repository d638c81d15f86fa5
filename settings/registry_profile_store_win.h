#pragma once
// The profile store over HKEY_CURRENT_USER\Software\<company>\<application>\<section>.

#include <windows.h>

#include <string>

#include "settings/profile_store.h"

class RegistryProfileStore : public ProfileStore {
  public:
    RegistryProfileStore(std::wstring company, std::wstring application);

    int32_t GetProfileInt(const std::wstring& section, const std::wstring& entry,
                          int32_t defaultValue) override;
    std::wstring GetProfileString(const std::wstring& section, const std::wstring& entry,
                                  const std::wstring& defaultValue) override;
    void WriteProfileInt(const std::wstring& section, const std::wstring& entry,
                         int32_t value) override;
    void WriteProfileString(const std::wstring& section, const std::wstring& entry,
                            const std::wstring& text) override;
    void Unregister() override;

  private:
    // Opens the section's key, creating the whole path when it is missing (also for reads).
    HKEY OpenSection(const std::wstring& section) const;

    std::wstring CompanyKey;      // Software\<company>
    std::wstring ApplicationKey;  // Software\<company>\<application>
    std::wstring ApplicationName;
};
