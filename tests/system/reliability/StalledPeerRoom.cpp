/*
 * Sets up one stalled peer and two reading peers on a server, then measures resident memory while
 * the server streams to them. The constructor connects the peers. StartReading gives each reader a
 * thread that checks bytes against the pattern, and Stream yields the bytes a sender should send.
 * NoteMemory records the peak, and Join or the destructor waits for the threads.
 */
#include "StalledPeerRoom.h"

#include "ProcessFacts.h"

#include <algorithm>
#include <sys/socket.h>

namespace reliability {

namespace {

// The least receive buffer the system lets a peer have: it rounds this up to its own minimum.
constexpr int kStalledBufferBytes = 4096;

} // namespace

// The stalled peer is declared before the readers, so it connects first. The setsockopt call
// shrinks only its receive buffer.
StalledPeerRoom::StalledPeerRoom(const std::function<testsupport::PosixPeer()>& connect)
    : stalled_(connect())
    , counts_(kReaders) {
    ::setsockopt(stalled_.Handle(), SOL_SOCKET, SO_RCVBUF, &kStalledBufferBytes, sizeof kStalledBufferBytes);
    for (int i = 0; i < kReaders; ++i)
        readers_.push_back(connect());
}

StalledPeerRoom::~StalledPeerRoom() {
    for (auto& reader : readers_)
        ::shutdown(reader.Handle(), SHUT_RDWR);
    Join();
}

void StalledPeerRoom::StartReading() {
    // Each thread writes only its own counts_ element, and counts_ is sized in the constructor and
    // never resized.
    for (std::size_t i = 0; i < readers_.size(); ++i)
        threads_.emplace_back([this, i] { counts_[i].Run(readers_[i].Handle()); });
    // Baseline and peak start equal, so MemoryGrowth is 0 until NoteMemory sees more.
    baseline_ = peak_ = testkit::ResidentBytes();
}

void StalledPeerRoom::Join() {
    for (auto& thread : threads_)
        thread.join();
    // Clearing lets the destructor's Join do nothing after an explicit Join.
    threads_.clear();
}

QByteArray StalledPeerRoom::Stream(qint64 offset, int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        bytes[i] = PatternReader::Pattern(offset + i);
    return bytes;
}

void StalledPeerRoom::NoteMemory() {
    peak_ = std::max(peak_, testkit::ResidentBytes());
}

bool StalledPeerRoom::AllReceived(qint64 total) const {
    // A reader counts only when it received exactly total bytes.
    return std::all_of(counts_.begin(), counts_.end(),
                       [total](const PatternReader& count) { return count.received == total; });
}

} // namespace reliability
