#pragma once

#include "StreamDecoder.h"

#include <QByteArray>
#include <QString>

namespace common {

// Texts travel as the bytes of a code set, with nothing added. Each connection starts in the
// locale's code set (UTF-8 by default; GB2312, GBK, GB18030 or another when the locale says so,
// whether or not that locale is installed) and may then take its peer's (see PeerText).
class WireText {
public:
    // The locale's code set as CodeSet spells it, or the override if set; UTF-8 where the locale
    // names a code set the programs cannot convert (LocaleProblem tells the user).
    static QByteArray CodecName();
    // Tests speak another code set with this; an empty name returns to the locale's.
    static void SetCodecName(const QByteArray& name);
    // What to tell the user at start-up when the locale names a code set that the programs cannot
    // convert; empty when there is nothing to tell.
    static QString LocaleProblem();

    static QByteArray Encode(const QString& text);
    // A decoder for one connection's bytes in the code set in force.
    static StreamDecoder NewDecoder();
};

} // namespace common
