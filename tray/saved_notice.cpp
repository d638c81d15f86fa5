#include "tray/saved_notice.h"

#include "tray/messages.h"

std::wstring FileNameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool SavedNotices::FailureStillShown(uint64_t nowMilliseconds) const {
    return failureShown_ && nowMilliseconds - failureShownAt_ < FAILURE_NOTICE_KEPT_MILLISECONDS;
}

std::optional<SavedNoticeText> SavedNotices::Saved(const ShotTag& tag, const std::wstring& path,
                                                   uint64_t nowMilliseconds) {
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
    if (tag.Order <= newestSingleOrder_ || FailureStillShown(nowMilliseconds)) {
        return std::nullopt;
    }
    newestSingleOrder_ = tag.Order;
    return SavedNoticeText{1, false, FileNameOf(path), path};
}

std::optional<SavedNoticeText> SavedNotices::SeriesEnded(uint32_t series,
                                                         uint64_t nowMilliseconds) {
    const auto found = series_.find(series);
    if (found == series_.end()) {
        return std::nullopt;  // none of its shots was saved
    }
    const SeriesSaved saved = found->second;
    series_.erase(found);
    if (FailureStillShown(nowMilliseconds)) {
        return std::nullopt;
    }
    return SavedNoticeText{saved.Count, true, FileNameOf(saved.NewestPath), saved.NewestPath};
}

void SavedNotices::SavedShown(const SavedNoticeText& notice) {
    shownAction_ = NoticeClick::ShowFileInFolder;
    shownPath_ = notice.Path;
}

void SavedNotices::NoticeShown(int32_t code, uint64_t nowMilliseconds) {
    shownPath_.clear();
    shownAction_ = code == NOTICE_SAVE_FAILED ? NoticeClick::OpenSettings : NoticeClick::Nothing;
    if (code == NOTICE_SAVE_FAILED || code == NOTICE_CLIPBOARD_FAILED) {
        failureShown_ = true;
        failureShownAt_ = nowMilliseconds;
    }
}

void SavedNotices::BalloonGone() {
    shownAction_ = NoticeClick::Nothing;
    shownPath_.clear();
    // Once the failure notice is off the screen, a saved notice no longer hides it.
    failureShown_ = false;
}

NoticeClick SavedNotices::ClickAction() const {
    return shownAction_;
}
