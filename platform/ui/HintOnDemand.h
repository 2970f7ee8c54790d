#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace platform {

class TStatusBar;

// Gives a status line a hint about facts that change on their own (such as the machine's network
// addresses): the tool tip and the description a screen reader is given are made afresh by source
// each time they are shown or asked for, so they are never stale. An empty hint shows nothing.
class HintOnDemand : public QObject {
    Q_OBJECT
public:
    using Source = std::function<QString()>;

    // The status line owns the hint from then on.
    static void Install(TStatusBar& bar, Source source);

    // The hint source of the status line that shows label, or nullptr.
    static const Source* SourceFor(const QObject* label);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HintOnDemand(TStatusBar& bar, Source source);

    const Source source_;
};

} // namespace platform
