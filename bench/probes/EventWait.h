#pragma once

#include <functional>

namespace bench {

// Runs the event loop, so that the windows and their sockets keep working, until done() holds or
// the time is up. done() is checked every pollMs (a precise timer) and once at the start.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs = 1);

} // namespace bench
