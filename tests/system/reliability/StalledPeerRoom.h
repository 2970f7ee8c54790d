#pragma once

#include "PatternReader.h"
#include "PosixPeer.h"

#include <QByteArray>
#include <functional>
#include <thread>
#include <vector>

namespace reliability {

// A server's room of three peers while its side sends them all the same stream: one that never
// reads, with the least receive buffer the system lets it have, and two that read on threads of
// their own, checking every byte against PatternReader's pattern. The suites connect the peers and
// send in their own way (through the socket component, through the window's commands) and watch
// the resident memory of this process meanwhile.
class StalledPeerRoom {
public:
    static constexpr int kReaders = 2;

    // connect makes one peer of the server; it is called for the stalled peer first.
    explicit StalledPeerRoom(const std::function<testsupport::PosixPeer()>& connect);
    // Readers still running see their connections shut, so that they end.
    ~StalledPeerRoom();
    StalledPeerRoom(const StalledPeerRoom&) = delete;
    StalledPeerRoom& operator=(const StalledPeerRoom&) = delete;

    // Starts the readers and takes the memory baseline.
    void StartReading();
    // Waits for the readers, which end once the server closes their connections.
    void Join();

    // The bytes of the stream from offset on.
    static QByteArray Stream(qint64 offset, int count);
    // Notes the resident memory now, for MemoryGrowth().
    void NoteMemory();
    qint64 MemoryGrowth() const { return peak_ - baseline_; }

    const std::vector<PatternReader>& Readers() const { return counts_; }
    bool AllReceived(qint64 total) const;

private:
    testsupport::PosixPeer stalled_;
    std::vector<testsupport::PosixPeer> readers_;
    std::vector<PatternReader> counts_;
    std::vector<std::thread> threads_;
    qint64 baseline_ = 0;
    qint64 peak_ = 0;
};

} // namespace reliability
