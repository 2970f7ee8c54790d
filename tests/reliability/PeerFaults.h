#pragma once

namespace testsupport {
class PosixPeer;
}

// What a peer does to an open connection, for the fault tables of both levels.
enum class PeerFault {
    Close,               // sends "last words", then closes
    Reset,               // resets (SO_LINGER 0)
    HalfClose,           // sends "last words", then shuts down writing and keeps reading
    ResetWhileSending,   // sends far more than the system buffers, then resets
    ResetWhileReceiving, // reads a little of a large transfer to it, then resets
    UrgentAmidText       // sends urgent bytes first, between and after text, then closes
};

// The text a fault sends before it strikes; empty when it sends none that arrives whole.
const char* LastWordsOf(PeerFault fault);

// True for a peer that leaves in order (a close or a half-close): nothing failed, nothing to report.
bool EndsInOrder(PeerFault fault);

void ApplyFault(PeerFault fault, testsupport::PosixPeer& peer);
