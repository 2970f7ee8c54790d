/*
 * Keeps each sender's words once under an id from 1 up, counted by the lines that name it. Add
 * finds or makes the entry, Hold and Release count lines, and the last Release empties the slot
 * for reuse and takes its cost out of Bytes().
 */
#include "LogSenders.h"

namespace platform {

LogSenders::Id LogSenders::Add(const QString& words) {
    if (words.isEmpty())
        return kNobody;
    Id id = Find(words);
    if (id == kNobody) {
        if (free_.empty()) {
            senders_.push_back({});
            // Ids are slot index plus one, so 0 stays kNobody: the first slot gets id 1.
            id = Id(senders_.size());
        } else {
            id = free_.back();
            free_.pop_back();
        }
        At(id).words = words;
        ids_.insert(words, id);
        bytes_ += BytesOf(words);
    }
    return id;
}

void LogSenders::Hold(Id id) {
    if (id != kNobody)
        ++At(id).lines;
}

void LogSenders::Release(Id id) {
    if (id == kNobody)
        return;
    Sender& sender = At(id);
    // Only the release of the last holding line frees the slot; earlier releases just count down.
    if (--sender.lines > 0)
        return;
    bytes_ -= BytesOf(sender.words);
    ids_.remove(sender.words);
    sender.words = QString();
    free_.push_back(id);
}

void LogSenders::Clear() {
    senders_.clear();
    free_.clear();
    ids_.clear();
    bytes_ = 0;
}

const QString& LogSenders::Words(Id id) const {
    static const QString nobody;
    // A freed slot has empty words, so its id reads like nobody's.
    return id == kNobody ? nobody : senders_[std::size_t(id - 1)].words;
}

} // namespace platform
