#pragma once

#include "Exception.h"

namespace platform {

// A failure of the socket layer, with the texts users of the components see.
class ESocketError : public Exception {
public:
    using Exception::Exception;

    // "Windows socket error: <system text> (<code>), on API '<api>'" for a call that failed.
    static ESocketError CallFailed(int code, const char* api);
    // The same for a host lookup, whose codes come from getaddrinfo.
    static ESocketError LookupFailed(int code, const char* api);
    // "Asynchronous socket error <code>" for a failure signalled by a notification.
    static ESocketError Asynchronous(int code);
    static ESocketError ActiveChange();
    static ESocketError CannotCreate();
};

} // namespace platform
