#include "TLogBox.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace platform {

TLogBox::TLogBox(QWidget* parent) : QWidget(parent), view_(new QPlainTextEdit(this))
{
    view_->setReadOnly(true);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

void TLogBox::AppendLine(const QString& text)
{
    view_->appendPlainText(text);
}

void TLogBox::Clear()
{
    view_->clear();
}

QString TLogBox::Text() const
{
    const QString text = view_->toPlainText();
    return text.isEmpty() && view_->document()->blockCount() <= 1 ? text : text + u'\n';
}

qsizetype TLogBox::Length() const
{
    return Text().size();
}

} // namespace platform
