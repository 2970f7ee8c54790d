#pragma once

#include "BoxRecorder.h"

#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QLineEdit;
class QWidget;

namespace testsupport {

// What the drivers of both programs' windows share: the record of message boxes, the main window
// shown and exposed, a step that fails the test at once when it cannot be done, typing into a
// dialog as the user does, and the one place where a test's observer joins a window's handler.
class WindowsFixture {
public:
    WindowsFixture(const WindowsFixture&) = delete;
    WindowsFixture& operator=(const WindowsFixture&) = delete;

protected:
    // Records into sharedBoxes when given (a test that drives both programs keeps one record),
    // else into a recorder of its own. Built before the windows, so it records their boxes too.
    explicit WindowsFixture(BoxRecorder* sharedBoxes);
    ~WindowsFixture();

    // Shows the window and waits until it is exposed; fails the test when it is not.
    static void ShowExposed(QWidget& window, const char* what);
    // Fails the running test now with the step that could not be done; returns false.
    static bool Fail(const QString& step);
    // Runs trigger, a command that may show dialog modally; if it does, runs inside within the
    // modal showing, then hides the dialog if it is still open so the test goes on. True when the
    // dialog showed modally.
    static bool InDialog(QDialog& dialog, const std::function<void()>& trigger,
                         const std::function<void()>& inside);
    // Types text into an entry as the user does, key by key, in place of what it held.
    static void TypeInto(QLineEdit* entry, const QString& text);
    // Makes handler run observer after what it did before, for every later call.
    template <class Handler, class Observer> static void AfterEach(Handler& handler, Observer observer) {
        handler = [before = handler, observer = std::move(observer)](auto... arguments) {
            if (before)
                before(arguments...);
            observer(arguments...);
        };
    }

private:
    std::unique_ptr<BoxRecorder> ownBoxes_;

public:
    BoxRecorder& boxes;
};

} // namespace testsupport
