/*
 * Shows error boxes one at a time. A Show called while a box's modal loop runs only adds its text
 * to the shared gathering; the outer call, once its box closes, shows what gathered as one box,
 * and repeats until nothing waits.
 */
#include "ErrorReport.h"

#include "BoxPresenter.h"
#include "GatheredFailures.h"

#include <QCoreApplication>

namespace platform {

namespace {

struct ReportState {
    bool showing = false;
    GatheredFailures waiting;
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
    // "Failed" ends in 'd', after '.', and becomes "Failed."; "Done!" ends in '!', before '.', and
    // stays.
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void ErrorReport::Show(const QString& message) {
    ReportState& state = State();
    if (state.showing) {
        state.waiting.Add(Punctuate(message));
        return;
    }
    state.showing = true;
    Present(Punctuate(message));
    while (!state.waiting.IsEmpty()) {
        const QString gathered = state.waiting.Text();
        // Cleared before the box opens, so failures during that box gather afresh for the next
        // round.
        state.waiting.Clear();
        Present(gathered);
    }
    state.showing = false;
}

} // namespace platform
