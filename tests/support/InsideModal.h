#pragma once

#include <functional>

class QDialog;

namespace testsupport {

// Runs trigger, a command that may show dialog modally; if it does, runs inside within the modal
// showing, then hides the dialog if it is still open so that the test goes on whatever happened.
// True when the dialog showed modally.
bool InsideModal(QDialog& dialog, const std::function<void()>& trigger, const std::function<void()>& inside);

} // namespace testsupport
