#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <vector>

namespace platform {
class TLogBox;
}

namespace testsupport {

// What a user finds of a log entry's facts: the tool tip where the pointer rests, the description a
// screen reader is given, the mark on a row.
class EntryFactsProbe {
public:
    // A run of the log's pixel rows, from the top of its view down, that all show the same tool tip.
    struct Band {
        QString words; // empty where no tool tip shows
        int top = 0;
        int height = 0;
        int Middle() const { return top + height / 2; }
    };

    // The bands of the log's view as the pointer finds them going down its middle; the empty space
    // below the last row is left off.
    static std::vector<Band> Bands(platform::TLogBox* log);
    static QStringList Words(const std::vector<Band>& bands);
    // The tool tip that shows when the pointer rests at a point of the log's view.
    static QString Shown(platform::TLogBox* log, const QPoint& point);
    // What a screen reader is told of the entry at an offset of the log's text once it put its
    // caret there.
    static QString DescriptionAt(platform::TLogBox* log, int offset);
    // Whether each band shows the mark: a pixel near its right end, where no text reaches, differs
    // from the log's background.
    static QList<bool> Marked(platform::TLogBox* log, const std::vector<Band>& bands);
    // What the mark does to the text of the bands it is on, compared with the same view unmarked:
    // a glyph pixel whose ink coverage the mark changed (the glyph is no longer drawn as it was),
    // or ink whose contrast with the mark's colour (as the Web's accessibility guidelines reckon
    // it) is under kReadableContrast. Empty when the marked text reads as it did.
    // The mark, on the entries of `sender`, is taken away for a look at the plain rows and then
    // given back.
    static QStringList MarkSpoils(platform::TLogBox* log, const QString& sender,
                                  const std::vector<Band>& bands);

    // The guidelines' enhanced level for body text.
    static constexpr double kReadableContrast = 7.0;
};

} // namespace testsupport
