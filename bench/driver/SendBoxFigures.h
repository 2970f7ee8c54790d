#pragma once

#include "Suite.h"

#include <QString>
#include <cstdint>

namespace testkit {
class ChildProcess;
}

namespace bench {

class ResultTable;
class ServerRig;

// B14: the server's send box, pasted into with a text of each kind (PasteTexts), then typed in
// and sent with "SendMeg" to a client, beside the plain QPlainTextEdit the send box was.
class SendBoxFigures {
public:
    SendBoxFigures(const Suite::Options& options, ResultTable& table);
    void PasteAndKeys();

private:
    void OneKind(ServerRig& rig, testkit::ChildProcess& generator, const QString& kind);
    // "SendMeg" from the event loop until the client holds the line: its time, or -1.
    double SendMegMs(ServerRig& rig, testkit::ChildProcess& generator, const QString& text);
    QString Program(const QString& name) const;

    const Suite::Options& options_;
    ResultTable& table_;
    std::uint64_t sentBytes_ = 0; // what the client has been sent so far
};

} // namespace bench
