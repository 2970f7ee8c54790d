#pragma once

#include <QString>

namespace bench {

// How every figure of the table writes its numbers, so that all rows read alike.
QString Seconds(double seconds); // "850 ms", or "12.3 s" from ten seconds on
QString Times(double ratio);     // "1.4×", or "14×" from ten on
QString Met(bool met);           // "yes" or "NO"

} // namespace bench
