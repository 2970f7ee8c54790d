#pragma once

#include <QString>

namespace testkit {

// The line a log shows in place of the older lines its bound dropped, as the user reads it. Written
// here rather than taken from the log's code, so that the tests notice when that text changes.
inline const QString kDroppedMarker = QStringLiteral("（更早的信息已删除）");

} // namespace testkit
