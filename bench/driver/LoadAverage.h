#pragma once

#include <QString>

namespace bench {

// The system's load average over 1, 5 and 15 minutes, "4.12 3.80 2.95": other work on the
// machine blurs every wall-clock figure.
QString LoadAverage();

} // namespace bench
