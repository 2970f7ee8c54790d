#pragma once

#include <QByteArray>
#include <cstddef>

namespace platform {

// Bytes a connection has taken but the system has not yet accepted, kept in order.
class SendQueue {
public:
    bool IsEmpty() const { return Size() == 0; }
    std::size_t Size() const { return std::size_t(buffer_.size() - head_); }
    const char* Data() const { return buffer_.constData() + head_; }

    void Append(const char* data, std::size_t count);
    void Consume(std::size_t count);
    void Clear();

private:
    QByteArray buffer_;
    qsizetype head_ = 0;
};

} // namespace platform
