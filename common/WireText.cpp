#include "WireText.h"

#include "SystemLocale.h"
#include "WireEncoder.h"

#include <QStringDecoder>

namespace common {

namespace {

QByteArray& Override() {
    static QByteArray name;
    return name;
}

QByteArray LocaleCodeSet() {
    const QByteArray codeSet = platform::SystemLocale::CodeSet();
    // The plain C locale names ASCII; its texts are read as UTF-8, as the toolkit itself does.
    if (codeSet.isEmpty() || codeSet == "ANSI_X3.4-1968" || codeSet == "ASCII")
        return QByteArrayLiteral("UTF-8");
    if (!QStringDecoder(codeSet.constData()).isValid())
        return QByteArrayLiteral("UTF-8");
    return codeSet;
}

} // namespace

QByteArray WireText::CodecName() {
    return Override().isEmpty() ? LocaleCodeSet() : Override();
}

void WireText::SetCodecName(const QByteArray& name) {
    Override() = name;
}

QByteArray WireText::Encode(const QString& text) {
    return WireEncoder(CodecName()).Encode(text);
}

StreamDecoder WireText::NewDecoder() {
    return StreamDecoder(CodecName());
}

} // namespace common
