// The toolkit's floor for start-up: a Qt Widgets window of the same size, with nothing in it.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(532, 302);
    window.show();
    return app.exec();
}
