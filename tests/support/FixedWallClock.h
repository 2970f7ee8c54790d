#pragma once

#include <QtGlobal>
#include <optional>

namespace testsupport {

// Stops the wall clock of this test program at a known second, so that times shown from it can be
// compared with a literal; nullopt lets it run again. Only the calendar clock stops: the steady
// clock that timers and waits use runs on. Works by standing in for the C library's clock_gettime,
// so it touches no code of the programs; link it only into the tests that need it.
void FixWallClock(std::optional<qint64> secondsSinceEpoch);

} // namespace testsupport
