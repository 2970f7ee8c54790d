#include "HintOnDemand.h"

#include "TStatusBar.h"

#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>

namespace platform {

namespace {

// The status line's text as a screen reader meets it, with the description asked of the source.
class LiveLabelAccessible : public QAccessibleWidget {
public:
    LiveLabelAccessible(QLabel* label, HintOnDemand::Source source)
        : QAccessibleWidget(label, QAccessible::StaticText)
        , source_(std::move(source)) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description)
            return source_();
        const QString named = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && named.isEmpty())
            return static_cast<const QLabel*>(object())->text();
        return named;
    }

private:
    const HintOnDemand::Source source_;
};

QAccessibleInterface* CreateForStatusLabel(const QString&, QObject* object) {
    const HintOnDemand::Source* source = HintOnDemand::SourceFor(object);
    return source != nullptr ? new LiveLabelAccessible(static_cast<QLabel*>(object), *source) : nullptr;
}

} // namespace

void HintOnDemand::Install(TStatusBar& bar, Source source) {
    static const bool installed = [] {
        QAccessible::installFactory(&CreateForStatusLabel);
        return true;
    }();
    Q_UNUSED(installed);
    new HintOnDemand(bar, std::move(source));
}

HintOnDemand::HintOnDemand(TStatusBar& bar, Source source)
    : QObject(&bar)
    , source_(std::move(source)) {
    bar.SetHint(QString()); // the source's hint replaces any fixed one
    bar.installEventFilter(this);
}

const HintOnDemand::Source* HintOnDemand::SourceFor(const QObject* label) {
    if (qobject_cast<const QLabel*>(label) == nullptr || label->parent() == nullptr)
        return nullptr;
    const auto* hint = label->parent()->findChild<const HintOnDemand*>(QString(), Qt::FindDirectChildrenOnly);
    return hint != nullptr ? &hint->source_ : nullptr;
}

// The label shows no tool tip of its own; its request goes on to the status line, which answers here.
bool HintOnDemand::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    auto* bar = static_cast<QWidget*>(watched);
    const QString hint = source_();
    if (hint.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), hint, bar);
    return true;
}

} // namespace platform
