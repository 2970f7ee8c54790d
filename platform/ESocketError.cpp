/*
 * Builds the socket exceptions, each with a fixed text; failed calls and failed name lookups share
 * one format that joins the system's text for the code, the code itself and the name of the call.
 */
#include "ESocketError.h"

#include <cstring>
#include <netdb.h>

namespace platform {

namespace {

// The system text is decoded from the locale's 8-bit encoding, and the call name is taken as
// Latin-1.
ESocketError Formatted(const char* systemText, int code, const char* api) {
    return ESocketError(QStringLiteral("Windows socket error: %1 (%2), on API '%3'")
                            .arg(QString::fromLocal8Bit(systemText))
                            .arg(code)
                            .arg(QLatin1String(api)));
}

} // namespace

ESocketError ESocketError::CallFailed(int code, const char* api) {
    return Formatted(std::strerror(code), code, api);
}

ESocketError ESocketError::LookupFailed(int code, const char* api) {
    // gai_strerror reads the resolver's EAI_ result codes, which are a separate set from errno
    // values.
    return Formatted(gai_strerror(code), code, api);
}

ESocketError ESocketError::Asynchronous(int code) {
    return ESocketError(QStringLiteral("Asynchronous socket error %1").arg(code));
}

ESocketError ESocketError::ActiveChange() {
    return ESocketError(QStringLiteral("Can't change value while socket is active"));
}

ESocketError ESocketError::CannotCreate() {
    return ESocketError(QStringLiteral("Can't create new socket"));
}

} // namespace platform
