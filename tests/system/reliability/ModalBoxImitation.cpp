/*
 * Installs a recorder for shown boxes while it lives. Each box's text is kept and its nesting
 * depth tracked. Only the first box waits in WaitUntil, so boxes shown during that wait nest
 * inside it.
 */
#include "ModalBoxImitation.h"

#include "LoadScale.h"
#include "WaitUntil.h"

namespace {

constexpr int kLongestModalMs = 120000;

} // namespace

ModalBoxImitation::ModalBoxImitation(std::function<bool()> until)
    : until_(std::move(until)) {
    platform::BoxPresenter::SetRecorder([this](const platform::ShownBox& box) { Present(box); });
}

ModalBoxImitation::~ModalBoxImitation() {
    platform::BoxPresenter::SetRecorder(nullptr);
}

int ModalBoxImitation::Failures() const {
    int count = 0;
    for (const QString& text : texts) {
        for (const QString& line : text.split(u'\n')) {
            if (line.startsWith(u'(') && line.endsWith(QStringLiteral(" more)")))
                count += line.mid(1, line.indexOf(u' ') - 1).toInt();
            else
                ++count;
        }
    }
    return count;
}

void ModalBoxImitation::Present(const platform::ShownBox& box) {
    texts.append(box.text);
    ++depth_;
    deepest = std::max(deepest, depth_);
    if (texts.size() == 1)
        testkit::WaitUntil(until_, kLongestModalMs);
    --depth_;
}
