/*
 * Static helpers fail the running test through QTest::qFail. The fixture owns a message-box
 * recorder only when it is given none to share.
 */
#include "WindowsFixture.h"

#include "InsideModal.h"

#include <QLineEdit>
#include <QTest>
#include <QWidget>

namespace testsupport {

// ownBoxes_ is declared before boxes, so it is built first and boxes can refer to it.
WindowsFixture::WindowsFixture(BoxRecorder* sharedBoxes)
    : ownBoxes_(sharedBoxes == nullptr ? std::make_unique<BoxRecorder>() : nullptr)
    , boxes(sharedBoxes == nullptr ? *ownBoxes_ : *sharedBoxes) {}

WindowsFixture::~WindowsFixture() = default;

void WindowsFixture::ShowExposed(QWidget& window, const char* what) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        Fail(QStringLiteral("the %1 was not exposed").arg(QLatin1String(what)));
}

bool WindowsFixture::Fail(const QString& step) {
    // A failure recorded here marks the running test failed, though the caller goes on.
    QTest::qFail(qPrintable(step), __FILE__, __LINE__);
    return false;
}

bool WindowsFixture::InDialog(QDialog& dialog, const std::function<void()>& trigger,
                              const std::function<void()>& inside) {
    return InsideModal(dialog, trigger, inside);
}

void WindowsFixture::TypeInto(QLineEdit* entry, const QString& text) {
    // Clearing first makes the typed text replace what the entry held rather than add to it.
    entry->clear();
    QTest::keyClicks(entry, text);
}

} // namespace testsupport
