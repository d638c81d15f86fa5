#pragma once
// The product's version text and its home page, kept together so that the label in the
// settings dialog and the address it opens can never disagree.

#include <string>

#include "mirelo_version.h"

inline const std::wstring PRODUCT_VERSION_TEXT = MIRELO_VERSION_WIDE_TEXT;
inline const std::wstring HOME_PAGE_BASE_ADDRESS = L"https://www.tarnwick.example";
inline const std::wstring HOME_PAGE_PATH_AND_QUERY = L"/screenshot/?ver=";

inline std::wstring HomePageAddress() {
    return HOME_PAGE_BASE_ADDRESS + HOME_PAGE_PATH_AND_QUERY + PRODUCT_VERSION_TEXT;
}
