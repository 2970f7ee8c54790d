/*
 * Passes each decoded read, and at disconnect any cut-short character, to the window's log
 * function.
 */
#include "ReceivedText.h"

#include "LineExchange.h"

#include <utility>

namespace common {

ReceivedText::ReceivedText(Log log)
    : log_(std::move(log)) {}

bool ReceivedText::Read(platform::TCustomWinSocket* connection) const {
    const QString text = ReadPendingText(connection);
    // Empty when nothing was pending or when the bytes wait for the rest of a character.
    if (text.isEmpty())
        return false;
    log_(connection, text);
    return true;
}

void ReceivedText::Finish(platform::TCustomWinSocket* connection) const {
    if (const QString cutShort = FinishReceivedText(connection); !cutShort.isEmpty())
        log_(connection, cutShort);
}

} // namespace common
