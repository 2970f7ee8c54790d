/*
 * Keeps a ledger in the poller's passes. Reads of the chat add to one list of marks. Each read of
 * another connection counts a serve, counts a repeat within a pass, and notes how many chat bytes
 * had arrived, read plus still waiting in the socket, in a second list. Waits pairs each arrival
 * with the first chat read that covered it, and LongestWait and Summary both build on Waits.
 */
#include "FairnessLedger.h"

#include "SocketPoller.h"

#include <QStringList>
#include <algorithm>
#include <limits>
#include <map>
#include <sys/ioctl.h>

namespace reliability {

namespace {

std::uint64_t PassNow() {
    return platform::SocketPoller::Instance().Passes();
}

} // namespace

void FairnessLedger::ChatRead(std::uint64_t bytesSoFar) {
    read_.push_back({bytesSoFar, PassNow()});
}

void FairnessLedger::Served(const void* connection, std::uint64_t chatRead) {
    const std::uint64_t pass = PassNow();
    // try_emplace stores the pass only for a connection not seen before; a found entry already
    // holding this pass is a second serve in one pass, so serves in passes 7, 7, 8 count one
    // repeat.
    const auto [last, first] = lastPass_.try_emplace(connection, pass);
    if (!first && last->second == pass)
        ++servedAgain_;
    last->second = pass;
    ++serves_;
    int unread = 0;
    // FIONREAD gives the bytes waiting unread in the chat socket; if it fails they count as none,
    // and the arrival is then noted in a later pass.
    if (ioctl(chatDescriptor_, FIONREAD, &unread) != 0)
        unread = 0;
    const std::uint64_t arrived = chatRead + std::uint64_t(unread);
    // Only growth is recorded, so each mark carries the first pass that saw a new total: totals
    // 10, 10, 25 leave marks for 10 and 25.
    if (arrived > (arrived_.empty() ? 0 : arrived_.back().bytes))
        arrived_.push_back({arrived, pass});
}

std::vector<std::uint64_t> FairnessLedger::Waits() const {
    std::vector<std::uint64_t> waits;
    for (const Mark& arrived : arrived_) {
        // The first chat read whose running total reaches the arrival's total is the one that read
        // it; arrival 25 at pass 4 with reads totalling 20 at pass 5 and 30 at pass 9 waits 5. The
        // min keeps the unsigned difference from wrapping.
        const auto read = std::find_if(read_.begin(), read_.end(),
                                       [&](const Mark& mark) { return mark.bytes >= arrived.bytes; });
        waits.push_back(read == read_.end() ? std::numeric_limits<std::uint64_t>::max()
                                            : read->pass - std::min(read->pass, arrived.pass));
    }
    return waits;
}

std::uint64_t FairnessLedger::LongestWait() const {
    const std::vector<std::uint64_t> waits = Waits();
    return waits.empty() ? 0 : *std::max_element(waits.begin(), waits.end());
}

QString FairnessLedger::Summary() const {
    std::map<std::uint64_t, int> counts;
    for (const std::uint64_t wait : Waits())
        ++counts[wait];
    QStringList byWait;
    for (const auto& [wait, count] : counts)
        byWait.append(QStringLiteral("%1 after %2").arg(count).arg(wait));
    return QStringLiteral("%1 arrivals of chat bytes seen while flooders were read, each read within at most "
                          "%2 passes (%3); %4 reads of other connections, %5 of them a second one in the "
                          "same pass")
        .arg(arrived_.size())
        .arg(LongestWait())
        .arg(byWait.join(QStringLiteral(", ")))
        .arg(serves_)
        .arg(servedAgain_);
}

} // namespace reliability
