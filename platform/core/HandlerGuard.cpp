/*
 * Runs handlers so that no exception escapes them. A platform exception reports its message,
 * another standard one its what() text read in the local code set, and anything else a fixed text.
 * Reports go to a replaceable failure handler, which by default prints a line on standard error.
 */
#include "HandlerGuard.h"

#include "Exception.h"

#include <cstdio>

namespace platform {

namespace {

void PrintFailure(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

HandlerGuard::FailureHandler& CurrentHandler() {
    static HandlerGuard::FailureHandler handler = PrintFailure;
    return handler;
}

void Report(const QString& message) {
    try {
        CurrentHandler()(message);
    } catch (...) {
        // The report itself failed; the message must still go somewhere.
        PrintFailure(message);
    }
}

} // namespace

void HandlerGuard::SetFailureHandler(FailureHandler handler) {
    // An empty handler restores the default, so Report always has something to call.
    CurrentHandler() = handler ? std::move(handler) : FailureHandler(PrintFailure);
}

void HandlerGuard::Run(const std::function<void()>& handler) noexcept {
    try {
        handler();
    } catch (const Exception& failure) {
        Report(failure.Message());
    } catch (const std::exception& failure) {
        Report(QString::fromLocal8Bit(failure.what()));
    } catch (...) {
        Report(QStringLiteral("Unknown failure"));
    }
}

} // namespace platform
