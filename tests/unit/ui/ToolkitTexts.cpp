// Started by the toolkit-text tests under a locale of their choosing. Starts as the programs do and
// prints, one to a line in UTF-8, the texts the toolkit itself supplies: the standard context menus
// of a multi-line box (the send boxes) and of a one-line entry (the dialogs' entries), then the
// standard buttons of a message box. A shortcut after a tab is left out: only the words count.

#include "TApplication.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdio>
#include <memory>

namespace {

void PrintMenu(const char* owner, const std::unique_ptr<QMenu>& menu) {
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            std::printf("%s: %s\n", owner,
                        action->text().section(QLatin1Char('\t'), 0, 0).toUtf8().constData());
    }
}

} // namespace

int main(int argc, char** argv) {
    platform::TApplication application(argc, argv, QStringLiteral("toolkit_texts"), QString());
    QPlainTextEdit box(QStringLiteral("text"));
    PrintMenu("box", std::unique_ptr<QMenu>(box.createStandardContextMenu()));
    QLineEdit entry(QStringLiteral("text"));
    PrintMenu("entry", std::unique_ptr<QMenu>(entry.createStandardContextMenu()));
    QMessageBox message(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Ok | QMessageBox::Cancel);
    for (const auto button : {QMessageBox::Ok, QMessageBox::Cancel})
        std::printf("button: %s\n", message.button(button)->text().toUtf8().constData());
    return 0;
}
