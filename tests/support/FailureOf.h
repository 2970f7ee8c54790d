#pragma once

#include <QString>
#include <functional>

namespace testsupport {

// The text of the platform failure fn raises; empty when it raises none.
QString FailureOf(const std::function<void()>& fn);

} // namespace testsupport
