#pragma once

#include "PasteSession.h"

#include <QString>

namespace bench {

// The baseline of B14: the send box as a plain QPlainTextEdit, 300 × 64 and wrapping at its width
// as the server's send box was, pasted into and typed in as the figure does with the real one.
// Its layout of a long line without a blank can take minutes and cannot be interrupted, so it
// runs in a child process under a time bound.
class PlainPaste {
public:
    struct Result {
        bool pasted = false; // the paste ended within the bound
        bool keyed = false;  // and the keys after it
        PasteSession::Figures figures;
        double idleCpuMs = 0;
        QString failure; // how the child ended, when it ended without its figures
    };

    // In the child: prints "pasted <stall ms> <running stall ms> <ms>", then "keys <stall ms>
    // <running stall ms> <idle CPU ms>".
    static int RunChild(const QString& kind, qsizetype chars, int boundMs);
    // In the parent: starts the child (this program with --plain-paste) and waits up to boundMs.
    static Result Measure(const QString& program, const QString& kind, qsizetype chars, int boundMs);
};

} // namespace bench
