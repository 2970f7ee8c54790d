#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzzing {

// Runs one property check on the fuzzer's input; a violation stops the fuzzer with its text, and
// the input it saved becomes a row of the regression suite.
template <class Check> int RunCheck(Check check, const std::uint8_t* data, std::size_t size) {
    const QString violation = check(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!violation.isEmpty()) {
        std::fprintf(stderr, "property violated: %s\n", violation.toUtf8().constData());
        std::abort();
    }
    return 0;
}

} // namespace fuzzing
