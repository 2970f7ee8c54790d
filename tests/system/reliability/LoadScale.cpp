/*
 * Reads the scale from the environment, falling back to 1 when it is unset, unparsable, zero or
 * negative.
 */
#include "LoadScale.h"

#include <QString>

namespace reliability {

double Scale() {
    bool valid = false;
    const double scale = qEnvironmentVariable("LINECHAT_RELIABILITY_SCALE").toDouble(&valid);
    return valid && scale > 0 ? scale : 1.0;
}

} // namespace reliability
