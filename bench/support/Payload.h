#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

// The texts the load generator sends. Lines are printable ASCII with blanks between words, each
// starting with the one mark character, so a receiver can check that every line arrived once:
// same byte count, same count of marks, same sum of byte values.
class Payload {
public:
    static constexpr char kMark = '#';

    // One line of exactly size bytes (at least 1): the mark, the client and line numbers, words.
    static std::string Line(int client, int index, std::size_t size);
    // Consecutive lines of lineSize bytes filling exactly size bytes (the last line may be cut).
    static std::string Lines(std::size_t firstIndex, std::size_t size, std::size_t lineSize);
    // Letters only: no blank, no mark, no line break.
    static std::string Blob(std::size_t size);
};

// What a receiver counts to check a payload: bytes, marks and the sum of byte values.
struct Tally {
    std::uint64_t bytes = 0;
    std::uint64_t marks = 0;
    std::uint64_t sum = 0;

    void Add(const char* data, std::size_t count);
    void Add(const std::string& text) { Add(text.data(), text.size()); }
    void AddChar(unsigned value) {
        ++bytes;
        sum += value;
        marks += value == unsigned(Payload::kMark);
    }
    bool operator==(const Tally&) const = default;
};

} // namespace bench
