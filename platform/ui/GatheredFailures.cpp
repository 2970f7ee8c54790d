/*
 * Keeps the first kMaxKept failure texts, only counts the rest, and joins them into one box text.
 */
#include "GatheredFailures.h"

namespace platform {

void GatheredFailures::Add(const QString& text) {
    if (kept_.size() < kMaxKept)
        kept_.append(text);
    else
        ++more_;
}

void GatheredFailures::Clear() {
    kept_.clear();
    more_ = 0;
}

QString GatheredFailures::Text() const {
    QString text = kept_.join(u'\n');
    // Two counted extras end the text with "(2 more)".
    if (more_ > 0)
        text += QStringLiteral("\n(%1 more)").arg(more_);
    return text;
}

} // namespace platform
