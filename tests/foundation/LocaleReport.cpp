// Started by the locale tests under a locale of their choosing. Prints, one to a line in UTF-8,
// the code set the programs read, the error report's text for a refused connection, and the text
// that a peer's bytes FE 51 A6 D9 A1 A4 80 show as.
// With --switch-to-utf8 it first does what a toolkit that insists on UTF-8 does at start-up:
// it switches the process's character type to C.UTF-8.

#include "ESocketError.h"
#include "WireText.h"

#include <QCoreApplication>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv); // sets the locale from the environment
    if (argc > 1 && std::strcmp(argv[1], "--switch-to-utf8") == 0 &&
        std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        return 2;
    const QString report = platform::ESocketError::CallFailed(ECONNREFUSED, "connect").Message();
    common::StreamDecoder decoder = common::WireText::NewDecoder();
    QString received = decoder.Decode("\xFE\x51\xA6\xD9\xA1\xA4\x80");
    received += decoder.Finish();
    std::printf("%s\n%s\n%s\n", common::WireText::CodecName().constData(), report.toUtf8().constData(),
                received.toUtf8().constData());
    return 0;
}
