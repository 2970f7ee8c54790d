#pragma once

#include <QApplication>
#include <QString>

namespace platform {

// The application object: the toolkit's application, set up as both programs need it.
class TApplication {
public:
    // iconFile: the picture every window of the program shows as its icon (a resource path).
    TApplication(int& argc, char** argv, const QString& title, const QString& iconFile);

    // What the constructor does beyond creating the toolkit's application; tests call it too.
    static void Configure(const QString& title);

    int Run() { return app_.exec(); }

private:
    QApplication app_;
};

} // namespace platform
