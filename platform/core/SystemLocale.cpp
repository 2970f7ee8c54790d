#include "SystemLocale.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <netdb.h>

namespace platform {

namespace {

// The environment's locale for the categories that matter here, made once and kept for the run.
class EnvironmentLocale {
public:
    EnvironmentLocale() {
        locale_ = newlocale(LC_CTYPE_MASK | LC_MESSAGES_MASK, "", locale_t(nullptr));
        // A missing message catalogue must not cost the code set.
        if (locale_ == locale_t(nullptr))
            locale_ = newlocale(LC_CTYPE_MASK, "", locale_t(nullptr));
    }
    ~EnvironmentLocale() {
        if (locale_ != locale_t(nullptr))
            freelocale(locale_);
    }
    EnvironmentLocale(const EnvironmentLocale&) = delete;
    EnvironmentLocale& operator=(const EnvironmentLocale&) = delete;

    locale_t Get() const { return locale_; }

private:
    locale_t locale_;
};

const EnvironmentLocale& Environment() {
    static const EnvironmentLocale environment;
    return environment;
}

// Runs a C library call that gives a text under the environment's locale, so that the text is
// in its language and code set, and decodes it from that code set.
template <class TextCall> QString InEnvironmentLocale(TextCall call) {
    const locale_t environment = Environment().Get();
    const locale_t previous = environment != locale_t(nullptr) ? uselocale(environment) : locale_t(nullptr);
    const QByteArray text(call());
    if (previous != locale_t(nullptr))
        uselocale(previous);
    QStringDecoder decoder(SystemLocale::CodeSet().constData());
    return decoder.isValid() ? decoder.decode(text) : QString::fromUtf8(text);
}

} // namespace

QByteArray SystemLocale::CodeSet() {
    const locale_t environment = Environment().Get();
    if (environment != locale_t(nullptr))
        return QByteArray(nl_langinfo_l(CODESET, environment));
    // language[_territory][.codeset][@modifier]
    const QByteArray setting = Setting();
    const qsizetype dot = setting.indexOf('.', setting.indexOf('=') + 1);
    if (dot < 0)
        return {};
    const qsizetype at = setting.indexOf('@', dot);
    return setting.mid(dot + 1, at < 0 ? -1 : at - dot - 1);
}

QByteArray SystemLocale::Setting() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const QByteArray value = qgetenv(variable);
        if (!value.isEmpty())
            return variable + QByteArrayLiteral("=") + value;
    }
    return {};
}

QByteArray SystemLocale::Encode(const QString& text) {
    QByteArray codeSet = CodeSet();
    if (codeSet == "ANSI_X3.4-1968" || codeSet == "ASCII")
        codeSet = QByteArrayLiteral("UTF-8");
    QStringEncoder encoder(codeSet.constData(), QStringConverter::Flag::Stateless);
    return encoder.isValid() ? QByteArray(encoder.encode(text)) : text.toUtf8();
}

QString SystemLocale::ErrorText(int code) {
    return InEnvironmentLocale([code] { return std::strerror(code); });
}

QString SystemLocale::LookupErrorText(int code) {
    return InEnvironmentLocale([code] { return gai_strerror(code); });
}

} // namespace platform
