#include "tray/tray_tip.h"

#include "resources/resource.h"
#include "settings/settings.h"

namespace {

constexpr wchar_t TIP_HEAD[] = L"Mirelo\r\n";
constexpr wchar_t TIP_HOTKEY_ERROR[] = L"Mirelo\r\nホットキー登録エラー";
constexpr wchar_t TIP_SET_RANGE_NEXT[] = L"\r\n範囲を設定する";
constexpr wchar_t TIP_CONTINUOUS_BEFORE[] = L"\r\n連写 ";
constexpr wchar_t TIP_CONTINUOUS_AFTER[] = L"ミリ秒";
constexpr wchar_t TIP_LINE_BREAK[] = L"\r\n";

// The line of a capture range, or null for a value the program does not know.
const wchar_t* RangeLine(int32_t range) {
    switch (range) {
        case RANGE_DESKTOP:
            return L"\r\nデスクトップ全体";
        case RANGE_CURSOR_MONITOR:
            return L"\r\nモニター1台";
        case RANGE_ACTIVE_WINDOW:
            return L"\r\nアクティブウィンドウ";
        case RANGE_ASK_EACH_TIME:
            return L"\r\nその都度範囲を指定";
        case RANGE_PRESET:
            return L"\r\n選択された範囲";
        default:
            return nullptr;
    }
}

bool IsHighSurrogate(wchar_t unit) {
    auto value = static_cast<uint32_t>(unit);
    return value >= 0xD800 && value <= 0xDBFF;
}

}  // namespace

namespace {

// The lines after the hotkey's name: what the next press does.
std::wstring PressLines(const TrayTipState& state) {
    if (state.SetRangeOnNextHotKey) {
        return TIP_SET_RANGE_NEXT;
    }
    std::wstring lines;
    if (const wchar_t* line = RangeLine(state.ScreenShotRange)) {
        lines += line;
    }
    // The region is chosen anew for every shot in this range, so no series is ever taken.
    if (state.ScreenShotRange == RANGE_ASK_EACH_TIME) {
        return lines;
    }
    if (state.Continuous) {
        lines += TIP_CONTINUOUS_BEFORE;
        lines += std::to_wstring(state.ContinuousInerval);
        lines += TIP_CONTINUOUS_AFTER;
    }
    return lines;
}

}  // namespace

TrayTip ComposeTrayTip(const TrayTipState& state) {
    TrayTip tip;
    if (!state.HotKeyRegistered) {
        tip.IconId = IDI_TRAY_ERROR;
        tip.Text = TIP_HOTKEY_ERROR;
        return tip;
    }
    tip.IconId = state.SavedIconShown ? IDI_TRAY_SAVED : IDI_TRAY_NORMAL;
    tip.Text = TIP_HEAD + state.HotKeyName + PressLines(state);
    // The main hotkey works, but a range's key does not: the error shows as the main hotkey's
    // does, and the tooltip tells which one it is.
    if (state.RangeHotKeyError) {
        tip.IconId = IDI_TRAY_ERROR;
        tip.Text += TIP_LINE_BREAK + state.RangeHotKeyErrorLine;
    }
    return tip;
}

std::wstring CutToUtf16Units(const std::wstring& text, size_t maxUnits) {
    if (text.size() <= maxUnits) {
        return text;
    }
    size_t length = maxUnits;
    if (length > 0 && IsHighSurrogate(text[length - 1])) {
        --length;
    }
    return text.substr(0, length);
}
