#include "tray/saved_notice.h"

#include "tray/messages.h"

std::wstring FileNameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::optional<SavedNoticeText> SavedNotices::Saved(const ShotTag& tag, const std::wstring& path,
                                                   bool failureShown) {
    if (tag.Series != NO_SERIES) {
        SeriesSaved& saved = series_[tag.Series];
        ++saved.Count;
        // Encoders finish in any order: the newest is the one taken last.
        if (tag.Order >= saved.NewestOrder) {
            saved.NewestOrder = tag.Order;
            saved.NewestPath = path;
        }
        return std::nullopt;
    }
    // A shot taken before the one last named never replaces its notice.
    if (tag.Order <= newestSingleOrder_ || failureShown) {
        return std::nullopt;
    }
    newestSingleOrder_ = tag.Order;
    return SavedNoticeText{1, false, FileNameOf(path), path};
}

std::optional<SavedNoticeText> SavedNotices::SeriesEnded(uint32_t series, bool failureShown) {
    const auto found = series_.find(series);
    if (found == series_.end()) {
        return std::nullopt;  // none of its shots was saved
    }
    const SeriesSaved saved = found->second;
    series_.erase(found);
    if (failureShown) {
        return std::nullopt;
    }
    // One saved shot is told as a single shot is: "a series of 1" says nothing more.
    return SavedNoticeText{saved.Count, saved.Count > 1, FileNameOf(saved.NewestPath),
                           saved.NewestPath};
}

NoticeAction SavedNoticeClick(const SavedNoticeText& notice) {
    return {NoticeClick::ShowFileInFolder, notice.Path};
}

NoticeAction NoticeCodeClick(int32_t code) {
    return {code == NOTICE_SAVE_FAILED ? NoticeClick::OpenSettings : NoticeClick::Nothing, {}};
}

bool IsFailureNotice(int32_t code) {
    return code == NOTICE_SAVE_FAILED || code == NOTICE_CLIPBOARD_FAILED;
}
