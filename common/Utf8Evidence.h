#pragma once

#include <QByteArrayView>

namespace common {

// What a peer's bytes tell of whether the peer writes UTF-8.
//
// Chinese text in UTF-8 holds characters of three bytes: every Chinese character and every
// full-width punctuation mark is one. Text in code page 936 (GBK, GB18030) is seldom valid UTF-8,
// and where it is, it reads as characters of two bytes only: "谢谢" (D0 BB D0 BB) reads as "лл".
// So only a character of three or four bytes shows UTF-8, and a byte that no UTF-8 text holds
// shows the contrary; ASCII and two-byte characters alone tell nothing. A character that the
// bytes end in the middle of tells nothing either: the next bytes finish it.
struct Utf8Evidence {
    enum class Verdict {
        None,    // nothing tells yet
        Utf8,    // valid UTF-8 holding a character of three or four bytes
        NotUtf8, // bytes that no UTF-8 text holds
    };
    Verdict verdict = Verdict::None;
    // For None: where the character that the bytes end in the middle of begins; their size when
    // they end between characters.
    qsizetype complete = 0;
};

Utf8Evidence WeighUtf8(QByteArrayView bytes);

} // namespace common
