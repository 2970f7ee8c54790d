#pragma once

#include "GatheredFailures.h"

#include <QString>

namespace platform {

// The application's error report: a box with the failure text, the program's name as caption,
// an error icon and OK. Reports never nest: failures that occur while a box is open (its modal
// loop goes on delivering notifications) are gathered and shown together once it closes.
class ErrorReport {
public:
    // Most failures listed in one gathered box; the rest are counted.
    static constexpr int kMaxGathered = GatheredFailures::kMaxKept;

    static void Show(const QString& message);
    // The failure text as shown: a full stop is added when the last character sorts after '.'.
    static QString Punctuate(const QString& message);
};

} // namespace platform
