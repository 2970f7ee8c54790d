#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace platform {

// A message box as the user would see it.
struct ShownBox {
    enum class Kind { Plain, Error };
    Kind kind;
    QString caption;
    QString text;
};

// Shows message boxes modally, or hands them to a recorder so that tests can see what would be
// shown without a modal box blocking them.
class BoxPresenter {
public:
    using Recorder = std::function<void(const ShownBox&)>;

    static void SetRecorder(Recorder recorder);
    static void Present(const ShownBox& box);

private:
    // Makes the box a dialog of the window the user works in (the modal dialog, if one is open,
    // or else the active window), with the dialogs' frame.
    static void MakeDialogOfCurrentWindow(QWidget& box);
};

} // namespace platform
