/*
 * Shows error messages one box at a time. A message that comes while a box is up, such as one
 * raised inside that box's event loop, waits; the waiting ones are then shown together in one box.
 */
#include "ErrorReport.h"

#include "BoxPresenter.h"

#include <QCoreApplication>

namespace platform {

namespace {

struct ReportState {
    bool showing = false;
    QStringList waiting;
};

ReportState& State() {
    static ReportState state;
    return state;
}

void Present(const QString& text) {
    BoxPresenter::Present({ShownBox::Kind::Error, QCoreApplication::applicationName(), text});
}

} // namespace

QString ErrorReport::Punctuate(const QString& message) {
    // A full stop is added only when the last character sorts after '.', so "Lost" becomes "Lost."
    // while a text ending in '.', '!', ')' or a space is left as it is.
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void ErrorReport::Show(const QString& message) {
    ReportState& state = State();
    if (state.showing) {
        state.waiting.append(Punctuate(message));
        return;
    }
    state.showing = true;
    Present(Punctuate(message));
    while (!state.waiting.isEmpty()) {
        // Moving the list out lets messages raised while this box is up start a new batch, which
        // the next turn of the loop shows.
        const QStringList gathered = std::move(state.waiting);
        state.waiting.clear();
        Present(Gather(gathered));
    }
    state.showing = false;
}

QString ErrorReport::Gather(const QStringList& messages) {
    if (messages.size() <= kMaxGathered)
        return messages.join(u'\n');
    QStringList shown = messages.mid(0, kMaxGathered);
    // Past kMaxGathered, the rest are counted in one last line, such as "(3 more)".
    shown.append(QStringLiteral("(%1 more)").arg(messages.size() - kMaxGathered));
    return shown.join(u'\n');
}

} // namespace platform
