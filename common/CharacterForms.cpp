/*
 * Turns the form texts into a state machine that At() walks one byte at a time. Each form's
 * positions get per-byte shares of a mixed-radix index. Each state records which forms are still
 * possible after so many bytes, which form those bytes complete, and the next state for every
 * byte. The constructor parses the singles, adds each form, then sets afterLead_ for every first
 * byte. Malformed text throws std::invalid_argument.
 */
#include "CharacterForms.h"

#include <QByteArray>
#include <QList>
#include <bit>
#include <stdexcept>

namespace common {

namespace {

// The bytes of one position: "81-FE", "8E", or ranges joined by '|'.
std::array<bool, 256> BytesOf(const QByteArray& position) {
    // A range without '-' splits into one piece, so low equals high: "8E" marks only 0x8E. An
    // empty or non-hex piece throws.
    std::array<bool, 256> bytes{};
    for (const QByteArray& range : position.split('|')) {
        const QList<QByteArray> ends = range.split('-');
        bool lowValid = false;
        bool highValid = false;
        const int low = ends.front().toInt(&lowValid, 16);
        const int high = ends.back().toInt(&highValid, 16);
        if (ends.size() > 2 || !lowValid || !highValid || low > high || high > 0xFF)
            throw std::invalid_argument("bad byte range in a character form: " + range.toStdString());
        for (int byte = low; byte <= high; ++byte)
            bytes[std::size_t(byte)] = true;
    }
    return bytes;
}

} // namespace

CharacterForms::CharacterForms(const char* singles, std::initializer_list<const char*> forms)
    : single_(BytesOf(singles)) {
    for (const char* form : forms)
        AddForm(form);
    for (std::size_t byte = 0; byte < 256; ++byte) {
        unsigned alive = 0;
        for (std::size_t form = 0; form < forms_.size(); ++form) {
            if (forms_[form].share[0][byte] != kNotInForm)
                alive |= 1u << form;
        }
        // A byte that is a single never starts a form. A byte that starts no form gets no state,
        // and At() reports it Broken.
        afterLead_[byte] = alive == 0 || single_[byte] ? kNoState : StateFor(alive, 1);
    }
}

// Each form's characters take the indices after the forms before it; within a form, the index
// counts the characters in the order of their bytes.
void CharacterForms::AddForm(const char* text) {
    const QList<QByteArray> positions = QByteArray(text).split(' ');
    // alive is a bit set in an unsigned, hence the limit of 32 forms. A form has 2 to kMaxLength
    // positions.
    if (positions.size() < 2 || positions.size() > kMaxLength || forms_.size() >= 32)
        throw std::invalid_argument(std::string("bad character form: ") + text);
    Form form;
    form.length = int(positions.size());
    quint32 stride = 1;
    // Strides are built from the last position. For "81-FE 40-7E|80-FE", the second position holds
    // 63+127=190 bytes, so 0x40 shares 0 and the stride becomes 190. In the first position 0x81
    // shares 0 and 0x82 shares 190, for 126*190=23940 characters.
    for (int at = form.length - 1; at >= 0; --at) {
        const std::array<bool, 256> bytes = BytesOf(positions[at]);
        quint32 rank = 0;
        for (std::size_t byte = 0; byte < bytes.size(); ++byte)
            form.share[at][byte] = bytes[byte] ? (rank++) * stride : kNotInForm;
        stride *= rank;
    }
    // Only the first position gets the offset, so this form's indices follow those of the forms
    // before it.
    for (quint32& share : form.share[0]) {
        if (share != kNotInForm)
            share += count_;
    }
    count_ += stride;
    forms_.push_back(form);
}

// States are memoized on (alive, length). The recursion ends because each step adds one byte and
// no form is longer than kMaxLength.
qint16 CharacterForms::StateFor(unsigned alive, int length) {
    for (std::size_t known = 0; known < states_.size(); ++known) {
        if (states_[known].alive == alive && states_[known].length == length)
            return qint16(known);
    }
    const auto id = qint16(states_.size());
    State state;
    state.alive = alive;
    state.length = length;
    states_.push_back(state);
    // If several live forms end at this length, the highest-numbered one wins, because each later
    // bit overwrites ending.
    for (unsigned rest = alive; rest != 0; rest &= rest - 1) {
        if (forms_[std::countr_zero(rest)].length == length)
            states_[id].ending = std::countr_zero(rest);
    }
    for (std::size_t byte = 0; byte < 256; ++byte) {
        unsigned next = 0;
        for (unsigned rest = alive; rest != 0; rest &= rest - 1) {
            const int form = std::countr_zero(rest);
            if (forms_[form].length > length && forms_[form].share[length][byte] != kNotInForm)
                next |= 1u << form;
        }
        // Adding a state may move the others: this one is looked up again after.
        const qint16 target = next == 0 ? kNoState : StateFor(next, length + 1);
        states_[id].next[byte] = target;
    }
    return id;
}

} // namespace common
