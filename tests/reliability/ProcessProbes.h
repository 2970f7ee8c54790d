#pragma once

#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <sys/types.h>

// Small measurements and raw socket steps the reliability suites share.
namespace reliability {

// Starts a connection to 127.0.0.1:port without waiting for it to open; -1 when no socket could
// be made. A listener whose queue is full leaves the attempt unanswered.
int StartConnect(std::uint16_t port);

// Processor time (user and system) that a process has used so far, from /proc; -1 if unknown.
qint64 ProcessorMs(pid_t pid);

// Resident memory of this process now.
qint64 ResidentBytes();

// Descriptors a process has open now; -1 if unknown.
int OpenDescriptors(pid_t pid);

// Runs the event loop until condition holds or timeoutMs has passed; returns whether it holds.
// Unlike QTest::qWait, it does not nap between passes, so that a busy loop is measured as it is.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);

// Sizes of the heavy cases are multiplied by LINECHAT_RELIABILITY_SCALE (default 1), which the
// sanitized build sets lower.
double Scale();

} // namespace reliability
