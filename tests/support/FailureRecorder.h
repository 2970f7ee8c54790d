#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace testsupport {

// Records the failures the core hands to its failure handler, for as long as it lives, instead
// of the program's error report: suites of code without widgets see failures through it. Each
// failure keeps what a report of it is made of. Qt Core only.
class FailureRecorder {
public:
    struct Failure {
        QString title; // the name of the program it happened in
        QString text;  // as the core handed it over; the report adds its full stop
    };

    FailureRecorder();
    // The failures go back to the core's default handler.
    ~FailureRecorder();
    FailureRecorder(const FailureRecorder&) = delete;
    FailureRecorder& operator=(const FailureRecorder&) = delete;

    QList<Failure> failures;

    QStringList Texts() const;
};

} // namespace testsupport
