#include "SendQueue.h"

namespace platform {

void SendQueue::Append(const char* data, std::size_t count) {
    buffer_.append(data, qsizetype(count));
}

void SendQueue::Consume(std::size_t count) {
    head_ += qsizetype(count);
    if (head_ == buffer_.size()) {
        Clear();
    } else if (head_ > buffer_.size() / 2) {
        // Compact once the sent part outweighs the rest, so each byte is moved at most once more.
        buffer_.remove(0, head_);
        head_ = 0;
    }
}

void SendQueue::Clear() {
    buffer_.clear();
    head_ = 0;
}

} // namespace platform
