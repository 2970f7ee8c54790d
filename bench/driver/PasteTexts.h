#pragma once

#include <QString>
#include <QStringList>

namespace bench {

// The texts B14 pastes into a send box, one of each kind a user pastes: a token or a URL with no
// blank, words, Chinese, all of them mixed, and many short lines.
class PasteTexts {
public:
    static QStringList Kinds();
    // A text of the kind, of exactly chars UTF-16 characters; empty for a kind not listed.
    static QString Of(const QString& kind, qsizetype chars);
};

} // namespace bench
