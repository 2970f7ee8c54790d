#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace bench {

class AcceptQueueProbe;

// A crowd of TCP clients in one process, driven by commands on standard input and answering one
// line per command on standard output. It connects its clients first, paced so that the server's
// accept queue never overflows, or all at once; reports them ready with the count of clients that
// believe they are connected while the server holds no connection of theirs; then sends or
// receives as told:
//   send M L    each client sends M lines of L bytes, one send call per line, clients in turn
//   burst M L B the same lines, B of them per send call, as a burst of lines arrives
//   bulk S L    the first client sends S bytes of L-byte lines, as fast as the socket takes them
//   blob S      the first client sends S bytes of letters with no blank
//   expect B    waits until every client has received B bytes in all; answers the clients that
//               did, the clients connected, the bytes received by all, and the time
//   alive       counts the clients whose connection is still open
//   quit        closes everything (so does the end of input)
class LoadGenerator {
public:
    struct Options {
        std::uint16_t port = 0;
        int clients = 1;
        int timeoutMs = 120000;
        // The number of the first client in the lines it sends: several generators side by side
        // number their clients apart, so that every line names its client.
        int firstClient = 0;
        // Every connect started at once, not paced to the server's accept queue.
        bool atOnce = false;
    };

    explicit LoadGenerator(const Options& options);
    ~LoadGenerator();
    LoadGenerator(const LoadGenerator&) = delete;
    LoadGenerator& operator=(const LoadGenerator&) = delete;

    // Connects, reports, then serves commands until quit. Returns the process exit code.
    int Run();

private:
    struct Peer {
        int fd = -1;
        bool connecting = false;
        bool closed = false;
        bool blocked = false;
        std::uint16_t localPort = 0;
        std::uint64_t received = 0;
        std::string out;
        std::size_t outSent = 0;
        std::size_t slice = 0;
    };

    void ConnectAll();
    void ConnectAllAtOnce();
    int CountUnaccepted();
    std::optional<std::unordered_set<std::uint16_t>> Unaccepted();
    bool StartConnect(Peer& peer);
    void FinishConnect(Peer& peer);
    int RoomInQueue();

    void Serve(const std::string& command);
    void SendLines(int lines, std::size_t size, std::size_t perSend);
    void SendOne(std::string data, std::size_t slice);
    void Pump();
    bool SendSlice(Peer& peer);
    bool Drained();
    void Expect(std::uint64_t perClient);
    void ReportAlive();

    int WaitEvents(int timeoutMs);
    void HandleEvent(Peer& peer, std::uint32_t events);
    void ReadAll(Peer& peer);
    bool PastDeadline(std::int64_t startNs) const;

    Options options_;
    int epollFd_ = -1;
    std::unique_ptr<AcceptQueueProbe> probe_;
    std::vector<Peer> peers_;
    int connected_ = 0;
    int inflight_ = 0;
    int failed_ = 0;
    std::string firstFailure_;
};

} // namespace bench
