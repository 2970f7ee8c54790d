/*
 * Reads until the peer closes or recv fails, comparing each byte with the pattern at its offset in
 * the whole stream; received carries that offset across reads.
 */
#include "PatternReader.h"

#include <sys/socket.h>
#include <vector>

void PatternReader::Run(int fd) {
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[std::size_t(i)] != Pattern(received + i))
                mismatches.fetch_add(1);
        }
        received += got;
    }
}
