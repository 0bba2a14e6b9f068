// The plain mode's lines of input.
#include "app/plainlines.h"

namespace {

PlainLine Finished(std::string text) {
    if (text.size() > PlainLineLimit) return PlainLine{"", true};
    // A script written with CR LF line ends.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return PlainLine{std::move(text)};
}

}  // namespace

void PlainLines::Append(std::string_view bytes) {
    if (dropping_) {
        std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos) return;
        dropping_ = false;
        bytes.remove_prefix(end + 1);
    }
    pending_.append(bytes);
}

std::optional<PlainLine> PlainLines::Take() {
    std::size_t end = pending_.find('\n', scanned_);
    if (end != std::string::npos) {
        std::string text = pending_.substr(start_, end - start_);
        start_ = scanned_ = end + 1;
        return Finished(std::move(text));
    }
    // No line end yet: what is taken goes, once, so that the bytes kept are
    // the unfinished line alone.
    pending_.erase(0, start_);
    start_ = 0;
    scanned_ = pending_.size();
    if (pending_.size() <= PlainLineLimit) return std::nullopt;
    pending_.clear();
    scanned_ = 0;
    dropping_ = true;
    return PlainLine{"", true};
}

std::optional<PlainLine> PlainLines::TakeLast() {
    if (std::optional<PlainLine> line = Take()) return line;
    if (dropping_ || pending_.empty()) return std::nullopt;
    std::string text = std::move(pending_);
    pending_.clear();
    start_ = scanned_ = 0;
    return Finished(std::move(text));
}
