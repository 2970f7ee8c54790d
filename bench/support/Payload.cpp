/*
 * Builds the load generator's texts: numbered lines padded from a fixed run of words, runs of such
 * lines, and letter-only blobs. Tally counts received data one byte at a time.
 */
#include "Payload.h"

#include <cstdio>

namespace bench {

namespace {

// Words of varied length, so that wrapping at blanks has real work to do.
constexpr char kWords[] = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
                          "incididunt ut labore et dolore magna aliqua ";
constexpr std::size_t kWordsLength = sizeof kWords - 1;

} // namespace

std::string Payload::Line(int client, int index, std::size_t size) {
    char head[32];
    const int headLength = std::snprintf(head, sizeof head, "%c%d.%d ", kMark, client, index);
    std::string line(head, std::size_t(headLength));
    for (std::size_t i = 0; line.size() < size; ++i)
        line.push_back(kWords[(std::size_t(index) * 7 + i) % kWordsLength]);
    line.resize(size);
    return line;
}

std::string Payload::Lines(std::size_t firstIndex, std::size_t size, std::size_t lineSize) {
    std::string text;
    text.reserve(size);
    for (std::size_t index = firstIndex; text.size() < size; ++index)
        text += Line(0, int(index % 1000000), lineSize);
    text.resize(size);
    return text;
}

std::string Payload::Blob(std::size_t size) {
    std::string blob(size, 'a');
    for (std::size_t i = 0; i < size; ++i)
        blob[i] = char('a' + i % 26);
    return blob;
}

void Tally::Add(const char* data, std::size_t count) {
    // The cast to unsigned char keeps bytes above 127 from adding negative values to the sum.
    for (std::size_t i = 0; i < count; ++i)
        AddChar(static_cast<unsigned char>(data[i]));
}

} // namespace bench
