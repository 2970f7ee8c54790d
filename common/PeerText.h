#pragma once

#include "StreamDecoder.h"

#include <QByteArray>
#include <QString>

namespace common {

// The text of one connection, in the code set its peer speaks.
//
// It starts in the locale's code set. Under a UTF-8 locale or a Chinese national one (GB2312, GBK,
// GB18030), where a peer may be a UTF-8 desktop or a Windows machine in code page 936, the peer's
// first text that tells (see WeighCodeSet) settles the code set for good: UTF-8, or the Chinese
// national code set, the locale's own under a GB locale and GB18030 under a UTF-8 one. Under any
// other locale the locale's code set is settled from the start. Until it is settled, texts read
// in the locale's code set, except a UTF-8 character that a read ends in the middle of: it waits
// for the next read, whose bytes finish it and may settle the code set.
class PeerText {
public:
    explicit PeerText(const QByteArray& localeCodeSet);

    QString Decode(const QByteArray& bytes);
    // The stream has ended: a character it cut short shows as one replacement character.
    QString Finish();

    // The code set the peer's texts read in, and texts to it are written in.
    const QByteArray& CodeSet() const { return codeSet_; }
    bool Settled() const { return settled_; }

    // Whether a peer's text settles the code set under a locale of this code set.
    static bool PeerSettles(const QByteArray& localeCodeSet);

private:
    QString DecodeUnsettled(const QByteArray& bytes);
    // Settles the code set; returns what the decoder it leaves still held, as text.
    QString Settle(const QByteArray& codeSet);

    QByteArray codeSet_;
    bool settled_;
    // What a peer that does not write UTF-8 writes.
    QByteArray nationalCodeSet_;
    StreamDecoder decoder_;
    // Until the code set is settled: the start of a UTF-8 character that the last read ended in.
    QByteArray held_;
};

} // namespace common
