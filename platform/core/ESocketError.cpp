/*
 * Builds the socket layer's error texts. Failed calls and failed lookups join the system's text
 * for the code with the code and the API name, each kind taking its text from its own source; the
 * other errors are fixed messages.
 */
#include "ESocketError.h"

#include "SystemLocale.h"

namespace platform {

namespace {

ESocketError Formatted(const QString& systemText, int code, const char* api) {
    // One pass over the format, so that a system text holding "%2" stays as it is.
    return ESocketError(QStringLiteral("Windows socket error: %1 (%2), on API '%3'")
                            .arg(systemText, QString::number(code), QLatin1String(api)));
}

} // namespace

ESocketError ESocketError::CallFailed(int code, const char* api) {
    return Formatted(SystemLocale::ErrorText(code), code, api);
}

// Lookup codes need a text function of their own, since getaddrinfo's numbers are not the system's
// error numbers.
ESocketError ESocketError::LookupFailed(int code, const char* api) {
    return Formatted(SystemLocale::LookupErrorText(code), code, api);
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
