#pragma once

#include <QMetaType>
#include <QString>
#include <QTest>
#include <type_traits>
#include <vector>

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
Q_DECLARE_METATYPE(PeerFault)

// Which faults a table holds. A window sends no large transfer of its own accord, so the fault
// that needs one to be under way has no place in a window's table.
enum class PeerFaultRows { Every, WithoutTransferToPeer };

// The text a fault sends before it strikes; empty when it sends none that arrives whole.
const char* LastWordsOf(PeerFault fault);

// True for a peer that leaves in order (a close or a half-close): nothing failed, nothing to report.
bool EndsInOrder(PeerFault fault);

void ApplyFault(PeerFault fault, testsupport::PosixPeer& peer);

// The faults of a table, in its order.
std::vector<PeerFault> FaultsOf(PeerFaultRows rows);

// What the fault is, after whoever commits it: "resets while sending a large transfer".
QString DescriptionOf(PeerFault fault);

// Adds the "fault" column and one row per fault, named after who commits it ("client resets").
void AddPeerFaultRows(const QString& who, PeerFaultRows rows);

// The same, with a column of the test's own after "fault": what expectation gives for each fault.
template <typename Expectation>
void AddPeerFaultRows(const QString& who, PeerFaultRows rows, const char* column, Expectation expectation) {
    QTest::addColumn<PeerFault>("fault");
    QTest::addColumn<std::invoke_result_t<Expectation, PeerFault>>(column);
    for (const PeerFault fault : FaultsOf(rows))
        QTest::newRow(qPrintable(who + u' ' + DescriptionOf(fault))) << fault << expectation(fault);
}
