#pragma once

#include "StreamDecoder.h"

#include <QByteArray>
#include <QString>

namespace common {

// Texts travel as the bytes of the locale's code set (UTF-8 by default; GB2312, GBK or GB18030
// when the locale says so), with nothing added.
class WireText {
public:
    // The code set in force: the override if set, else the locale's.
    static QByteArray CodecName();
    // Tests speak another code set with this; an empty name returns to the locale's.
    static void SetCodecName(const QByteArray& name);

    static QByteArray Encode(const QString& text);
    // A decoder for one connection's bytes in the code set in force.
    static StreamDecoder NewDecoder();
};

} // namespace common
