#pragma once

#include <QByteArrayView>

namespace common {

class CodeSet;

// What a peer's bytes tell of the code set it writes: UTF-8, or a Chinese national one (GB18030
// or its subsets, which Windows writes as code page 936).
//
// Chinese text in UTF-8 holds characters of three bytes: every Chinese character and every
// full-width punctuation mark is one. Code page 936 text is seldom valid UTF-8, and where it is,
// it reads as characters of two bytes only: "谢谢" (D0 BB D0 BB) reads as "лл". So only a
// character of three or four bytes shows UTF-8, and bytes that are no UTF-8 but whole text of the
// national code set show that one. ASCII and two-byte characters alone tell nothing, and neither
// do bytes that are text in neither (binary data, a telnet command): they are no sign of a code
// set. A character that the bytes end in the middle of tells nothing either: the next bytes
// finish it.
struct CodeSetEvidence {
    enum class Verdict {
        None,     // nothing tells yet
        Utf8,     // valid UTF-8 holding a character of three or four bytes
        National, // no UTF-8, but whole text of the national code set (a cut at the end aside)
    };
    Verdict verdict = Verdict::None;
    // For None: where the UTF-8 character that the bytes end in the middle of begins; their size
    // when they end between characters or are text in neither code set.
    qsizetype complete = 0;
};

// national: the Chinese national code set the bytes would show.
CodeSetEvidence WeighCodeSet(QByteArrayView bytes, const CodeSet& national);

} // namespace common
