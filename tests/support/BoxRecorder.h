#pragma once

#include "BoxPresenter.h"

#include <QList>

namespace testsupport {

// Records the message boxes and error reports the code under test would show, instead of showing
// them, for as long as it lives.
class BoxRecorder {
public:
    BoxRecorder() {
        platform::BoxPresenter::SetRecorder([this](const platform::ShownBox& box) { boxes.append(box); });
    }
    ~BoxRecorder() { platform::BoxPresenter::SetRecorder(nullptr); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    QList<platform::ShownBox> boxes;

    QStringList Texts() const {
        QStringList texts;
        for (const auto& box : boxes)
            texts.append(box.text);
        return texts;
    }
};

} // namespace testsupport
