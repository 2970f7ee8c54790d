#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>
#include <vector>

namespace platform {

// The senders that the kept lines name: each sender's words once, however many lines name it,
// under a small id that each line keeps. A sender goes with the last line that names it, so that a
// server that sees a stream of short visits keeps only the senders of the lines it still holds.
class LogSenders {
public:
    using Id = quint32;
    static constexpr Id kNobody = 0;
    // What a sender costs beside its words: its slot and its place in the index by words.
    static constexpr qint64 kSenderBytes = 64;

    // The sender with these words, added if new; kNobody for empty words. A new sender stays only
    // once a line holds it.
    Id Add(const QString& words);
    // One line more or one line fewer names the sender; after the last one it goes.
    void Hold(Id id);
    void Release(Id id);
    void Clear();

    const QString& Words(Id id) const;
    // The sender with these words while some line names it, or kNobody.
    Id Find(const QString& words) const { return ids_.value(words, kNobody); }
    // The words and the bookkeeping of every sender kept, counted like the log's text.
    qint64 Bytes() const { return bytes_; }

private:
    struct Sender {
        QString words;
        qint64 lines = 0;
    };

    static qint64 BytesOf(const QString& words) { return qint64(words.size()) * 2 + kSenderBytes; }
    Sender& At(Id id) { return senders_[std::size_t(id - 1)]; }

    std::vector<Sender> senders_; // by id - 1; a free slot has no words
    std::vector<Id> free_;
    QHash<QString, Id> ids_;
    qint64 bytes_ = 0;
};

} // namespace platform
