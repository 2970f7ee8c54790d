#pragma once

namespace platform {

// Keeps urgent (out-of-band) bytes in the stream, in order, as ordinary bytes. Raw-text peers send
// them as text (telnet's "send synch", for one); taken out of band instead, an urgent byte at the
// head of the stream leaves the socket readable while the pending count says 0. Returns 0, or the
// error number of the failed call.
int KeepUrgentInline(int fd);

} // namespace platform
