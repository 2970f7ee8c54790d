#pragma once

#include <QString>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace reliability {

// Holds a run against the poller's rule of fair reading, counted in its passes: a socket is served
// at most once in a pass, and a chat's bytes are read within a few passes of reaching its socket
// however many flooders are ready. Everything is noted by the read handlers, on the thread that
// reads: a flooder's read also notes how far the chat's bytes had come, read or waiting in the
// chat socket, so that a chat's arrival is seen in the pass it happened in.
class FairnessLedger {
public:
    explicit FairnessLedger(int chatDescriptor)
        : chatDescriptor_(chatDescriptor) {}

    // After a read of the chat: this many of its bytes have been read in all.
    void ChatRead(std::uint64_t bytesSoFar);
    // After a read of another connection; chatRead as for ChatRead.
    void Served(const void* connection, std::uint64_t chatRead);

    // The most passes any chat bytes waited from the pass that first saw them in the chat socket
    // until the pass that read them; bytes never read count as waiting without end.
    std::uint64_t LongestWait() const;
    // How often a connection was served a second time within one pass.
    int ServedAgainInAPass() const { return servedAgain_; }
    QString Summary() const;

private:
    struct Mark {
        std::uint64_t bytes;
        std::uint64_t pass;
    };
    // The passes each arrival of chat bytes waited, in the order they arrived.
    std::vector<std::uint64_t> Waits() const;

    int chatDescriptor_;
    std::vector<Mark> arrived_;
    std::vector<Mark> read_;
    std::unordered_map<const void*, std::uint64_t> lastPass_;
    int servedAgain_ = 0;
    int serves_ = 0;
};

} // namespace reliability
