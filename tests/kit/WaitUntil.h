#pragma once

#include <functional>

namespace testkit {

// Runs the event loop, so that the windows and their sockets keep working, until done() holds or
// the time is up; returns whether it holds. done() is checked once at the start and then every
// pollMs (a precise timer), so that a costly check does not slow down the loop it watches.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs = 1);

} // namespace testkit
