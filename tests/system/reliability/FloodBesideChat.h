#pragma once

#include "FairnessLedger.h"
#include "PosixPeer.h"

#include <QByteArray>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace platform {
class TCustomWinSocket;
}

namespace reliability {

// A server's peers while some flood it and one chats: the flooders send on threads of their own,
// the chat talks on another as the suite paces it, and the ledger holds the server's reads to the
// rule of fair reading. The suites connect the peers their own way and read what the server shows.
class FloodBesideChat {
public:
    // connect makes one peer of the server: the chatter first, then each flooder.
    FloodBesideChat(const std::function<testsupport::PosixPeer()>& connect, int flooders);
    // Stops whatever still runs.
    ~FloodBesideChat();
    FloodBesideChat(const FloodBesideChat&) = delete;
    FloodBesideChat& operator=(const FloodBesideChat&) = delete;

    // From the server's accepted chat connection on, its reads are noted in the ledger.
    void WatchFairness(const platform::TCustomWinSocket& chat);
    // For the server's read handler, after each read of any of these peers.
    void NoteRead(const platform::TCustomWinSocket* socket);
    const FairnessLedger& Ledger() const { return *ledger_; }

    // Each flooder sends the block `blocks` times, then the tail.
    void StartFlood(const QByteArray& block, qint64 blocks, const QByteArray& tail = {});
    // Flooders still sending.
    int Flooding() const { return flooding_; }
    // Runs talk(the chat's descriptor) on a thread of its own; it should end soon once Stopping().
    void StartTalking(const std::function<void(int chat)>& talk);
    bool Stopping() const { return stopping_; }

    // Waits for the flood and the chat to end by themselves.
    void Join();
    // Shuts the peers' connections under the threads, so that they end, and waits for them: for a
    // check that fails while they run.
    void Stop();

private:
    testsupport::PosixPeer chatter_;
    std::vector<testsupport::PosixPeer> flooders_;
    const platform::TCustomWinSocket* chat_ = nullptr;
    std::unique_ptr<FairnessLedger> ledger_;
    std::vector<std::thread> threads_;
    std::atomic<int> flooding_ = 0;
    std::atomic<bool> stopping_ = false;
};

} // namespace reliability
