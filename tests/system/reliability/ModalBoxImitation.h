#pragma once

#include "BoxPresenter.h"

#include <QStringList>
#include <functional>

// Stands in for the message boxes while it lives, imitating their modality: the first box runs a
// nested event loop, as a real one does, until `until` holds or a bound passes. Records every
// text and how deeply boxes were nested.
class ModalBoxImitation {
public:
    explicit ModalBoxImitation(std::function<bool()> until);
    ~ModalBoxImitation();
    ModalBoxImitation(const ModalBoxImitation&) = delete;
    ModalBoxImitation& operator=(const ModalBoxImitation&) = delete;

    // The failures the boxes stand for: one a line, plus those a gathered report counts as
    // "(n more)".
    int Failures() const;

    QStringList texts;
    int deepest = 0;

private:
    void Present(const platform::ShownBox& box);

    std::function<bool()> until_;
    int depth_ = 0;
};
