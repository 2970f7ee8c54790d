#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The locale the user's environment names (LC_ALL, LC_CTYPE, LANG), read from the environment
// itself. The process's own locale is not asked: a toolkit may switch a locale whose code set is
// not UTF-8 to UTF-8 at start-up, and the code set the user chose would be lost.
class SystemLocale {
public:
    // The code set the locale names ("GB2312", "GBK", "UTF-8", ...), as the C library spells it.
    // Where the locale is not installed, the code set its name carries, as the name spells it
    // ("gbk" in "zh_CN.gbk"): the programs convert texts themselves and need no locale for it.
    // Empty when the environment names no locale, or one without a code set in its name that is
    // not installed.
    static QByteArray CodeSet();
    // The setting that names the locale for characters, as "LC_ALL=zh_CN.GBK": the first of
    // LC_ALL, LC_CTYPE and LANG that is set, as the C library takes them. Empty when none is.
    static QByteArray Setting();
    // A text as the C library takes it under the locale: in the locale's code set, or in UTF-8
    // where that is ASCII (the plain C locale, which passes bytes through as they are) or a code
    // set the toolkit cannot write. A character the code set lacks comes out as its substitute.
    static QByteArray Encode(const QString& text);
    // The system's text for an error number (as strerror gives it), in the locale's language.
    static QString ErrorText(int code);
    // The system's text for a host lookup code (as gai_strerror gives it), the same way.
    static QString LookupErrorText(int code);
};

} // namespace platform
