#pragma once

#include <QString>

class QLabel;

namespace testsupport {

// How a label draws its text, compared with the same label given room on every side: empty when
// it shows the whole text from its top left corner, or else what differs. A label that centres its
// text, or clips it in the fonts at hand, draws differently with more room.
QString LabelDrawingProblem(QLabel& label);

} // namespace testsupport
