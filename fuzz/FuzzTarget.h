#pragma once

#include "TextProperties.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzzing {

// The input with its code set selector replaced by the one LINECHAT_FUZZ_CODE_SET names (a
// selector number), to hunt in one code set; as it is when that is not set.
inline QByteArray InCodeSetAsked(QByteArray input) {
    static const int asked = qEnvironmentVariableIsSet("LINECHAT_FUZZ_CODE_SET")
                                 ? qEnvironmentVariableIntValue("LINECHAT_FUZZ_CODE_SET")
                                 : -1;
    if (asked >= 0 && !input.isEmpty())
        input[0] = char(asked);
    return input;
}

// Runs one property check on the fuzzer's input; a violation stops the fuzzer with its text, and
// the input it saved becomes a row of the regression suite.
template <class Check> int RunCheck(Check check, const std::uint8_t* data, std::size_t size) {
    const QByteArray input = InCodeSetAsked(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QString violation = check(input);
    if (!violation.isEmpty()) {
        std::fprintf(stderr, "property violated: %s\n", violation.toUtf8().constData());
        std::abort();
    }
    return 0;
}

} // namespace fuzzing
