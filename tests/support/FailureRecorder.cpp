/*
 * While it lives, installs a failure handler that appends each message the core reports, tagged
 * with the program's name, to failures; the destructor clears the handler again. The handler
 * captures this, so copying is deleted.
 */
#include "FailureRecorder.h"

#include "HandlerGuard.h"

#include <QCoreApplication>

namespace testsupport {

FailureRecorder::FailureRecorder() {
    platform::HandlerGuard::SetFailureHandler([this](const QString& message) {
        failures.append({QCoreApplication::applicationName(), message});
    });
}

FailureRecorder::~FailureRecorder() {
    platform::HandlerGuard::SetFailureHandler(nullptr);
}

// Only the text part of each failure, in the order the failures were recorded.
QStringList FailureRecorder::Texts() const {
    QStringList texts;
    for (const auto& failure : failures)
        texts.append(failure.text);
    return texts;
}

} // namespace testsupport
