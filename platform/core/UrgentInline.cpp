/*
 * Turns on SO_OOBINLINE for one socket descriptor and reports the call's errno on failure.
 */
#include "UrgentInline.h"

#include <cerrno>
#include <sys/socket.h>

namespace platform {

int KeepUrgentInline(int fd) {
    const int yes = 1;
    // errno is read right after a failed setsockopt, before another call can overwrite it.
    return setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &yes, sizeof yes) == 0 ? 0 : errno;
}

} // namespace platform
