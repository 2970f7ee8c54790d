/*
 * Chooses the wire's code set: the test override if one is set, else the locale's, with an ASCII
 * locale read as UTF-8 and an unknown one falling back to UTF-8. Encode and NewDecoder ask
 * CodecName on every call, so a change made by SetCodecName takes effect on the next one.
 */
#include "WireText.h"

#include "CodeSet.h"
#include "SystemLocale.h"
#include "WireEncoder.h"

namespace common {

namespace {

const QByteArray kUtf8 = QByteArrayLiteral("UTF-8");

// A function-local static, so the override exists before its first use; empty means no override.
QByteArray& Override() {
    static QByteArray name;
    return name;
}

// The plain C locale names ASCII; its texts are read as UTF-8, as the toolkit itself does.
bool NamesAscii(const QByteArray& codeSet) {
    return codeSet.isEmpty() || codeSet == "ANSI_X3.4-1968" ||
           codeSet.compare("ASCII", Qt::CaseInsensitive) == 0;
}

const CodeSet* LocaleCodeSet() {
    const QByteArray named = platform::SystemLocale::CodeSet();
    return CodeSet::Named(NamesAscii(named) ? kUtf8 : named);
}

} // namespace

QByteArray WireText::CodecName() {
    if (!Override().isEmpty())
        return Override();
    const CodeSet* locale = LocaleCodeSet();
    return locale != nullptr ? locale->Name() : kUtf8;
}

void WireText::SetCodecName(const QByteArray& name) {
    Override() = name;
}

QString WireText::LocaleProblem() {
    // A null LocaleCodeSet is the case in which CodecName falls back to UTF-8.
    if (LocaleCodeSet() != nullptr)
        return {};
    return QStringLiteral("环境变量 %1 所指的编码“%2”本程序无法识别。\n"
                          "文字将按 UTF-8 收发；对方发来 GBK 或 GB18030 文字时，改按对方的编码收发。")
        .arg(QString::fromUtf8(platform::SystemLocale::Setting()),
             QString::fromUtf8(platform::SystemLocale::CodeSet()));
}

QByteArray WireText::Encode(const QString& text) {
    return WireEncoder(CodecName()).Encode(text);
}

StreamDecoder WireText::NewDecoder() {
    return StreamDecoder(CodecName());
}

} // namespace common
