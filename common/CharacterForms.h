#pragma once

#include <QtGlobal>
#include <array>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace common {

// The shapes a code set's characters take: the bytes that are characters on their own, and the
// forms of the longer ones, each a sequence of byte ranges as the code set's standard writes them:
// "8F A1-FE A1-FE", or "81-FE 40-7E|80-FE" where a byte may lie in either range. It tells where
// each character ends without knowing which character it is, so that bytes cut anywhere split into
// the same characters.
class CharacterForms {
public:
    static constexpr int kMaxLength = 4;

    // singles: the bytes that are characters on their own, as one position ("00-7F|A1-DF").
    CharacterForms(const char* singles, std::initializer_list<const char*> forms);

    enum class Kind {
        Single, // a byte that is a character on its own
        Whole,  // the bytes of one character of a form
        // A byte that begins no form, or the start of a form followed by a byte that cannot
        // continue it (that byte is not part of the unit).
        Broken,
        Cut, // the start of a form that the bytes end in
    };
    struct Unit {
        Kind kind;
        int length;
        // For a whole character: its place among the characters of all forms, below Count().
        quint32 index = 0;
    };

    // The unit that bytes begin with; size > 0.
    Unit At(const unsigned char* bytes, qsizetype size) const {
        if (single_[bytes[0]])
            return {Kind::Single, 1};
        int state = afterLead_[bytes[0]];
        for (int at = 1; state != kNoState; ++at) {
            if (const int form = states_[state].ending; form != kNoForm)
                return {Kind::Whole, at, IndexOf(form, bytes)};
            if (at == size)
                return {Kind::Cut, at};
            state = states_[state].next[bytes[at]];
            if (state == kNoState)
                return {Kind::Broken, at};
        }
        return {Kind::Broken, 1};
    }
    // How many characters the forms hold together.
    quint32 Count() const { return count_; }
    bool IsSingle(unsigned char byte) const { return single_[byte]; }
    // The count of bytes below 0x80 at the start, looked at eight at a time: most received text
    // is mostly such bytes, and every byte of it is looked at on its way to the log.
    static qsizetype AsciiLength(const unsigned char* bytes, qsizetype size) {
        constexpr quint64 kHighBits = 0x8080808080808080ULL;
        qsizetype length = 0;
        for (quint64 word = 0; length + qsizetype(sizeof word) <= size; length += qsizetype(sizeof word)) {
            std::memcpy(&word, bytes + length, sizeof word);
            if ((word & kHighBits) != 0)
                break;
        }
        while (length < size && bytes[length] < 0x80)
            ++length;
        return length;
    }

private:
    static constexpr quint32 kNotInForm = 0xFFFFFFFF;
    static constexpr qint16 kNoState = -1;
    static constexpr int kNoForm = -1;
    struct Form {
        int length = 0;
        // Per position, each byte's share of the character's index; kNotInForm where the byte
        // does not belong there.
        std::array<std::array<quint32, 256>, kMaxLength> share{};
    };
    // The bytes read so far of a character: which forms they may still begin, and how many.
    struct State {
        unsigned alive = 0;
        int length = 0;
        int ending = kNoForm; // the form these bytes complete
        std::array<qint16, 256> next{};
    };

    void AddForm(const char* text);
    // The state reached with the forms in alive after length bytes; added when new.
    qint16 StateFor(unsigned alive, int length);
    quint32 IndexOf(int form, const unsigned char* bytes) const {
        quint32 index = 0;
        for (int at = 0; at < forms_[form].length; ++at)
            index += forms_[form].share[at][bytes[at]];
        return index;
    }

    std::array<bool, 256> single_{};
    std::vector<Form> forms_;
    std::vector<State> states_;
    std::array<qint16, 256> afterLead_{};
    quint32 count_ = 0;
};

} // namespace common
