// The toolkit's floor for start-up: a Qt Widgets window of the programs' size with one label of
// Chinese text in the CJK face and size their labels use, so that it loads that font as they do.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(532, 302);
    auto* label = new QLabel(QStringLiteral("接收到的文本："), &window);
    label->setFont(QFont(QStringLiteral("AR PL UKai CN"), 10));
    label->setGeometry(9, 6, 91, 13);
    window.show();
    return app.exec();
}
