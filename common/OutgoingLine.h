#pragma once

#include <QByteArray>
#include <QString>
#include <map>

namespace common {

// One line on its way to peers that may speak different code sets: its bytes in each code set,
// cut to kMaxLineBytes there at a character boundary, made once per code set however many peers
// take them.
class OutgoingLine {
public:
    explicit OutgoingLine(QString line);

    const QByteArray& BytesIn(const QByteArray& codeSet);
    // The longest start of the line that a code set has taken so far: what went out to someone.
    // Before any, the line as the locale's code set takes it.
    QString Sent() const;

private:
    struct Taken {
        qsizetype characters;
        QByteArray bytes;
    };

    QString line_;
    std::map<QByteArray, Taken> taken_;
};

} // namespace common
