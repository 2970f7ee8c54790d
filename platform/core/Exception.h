#pragma once

#include <QString>
#include <exception>

namespace platform {

// A failure raised by the platform inside a handler. It ends that handler and is shown by the
// application's error report; what() gives the UTF-8 text for logs.
class Exception : public std::exception {
public:
    explicit Exception(QString message);

    const QString& Message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// Text that is not an integer, from the string-to-integer conversion.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

} // namespace platform
