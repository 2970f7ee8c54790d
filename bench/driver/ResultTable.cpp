#include "ResultTable.h"

namespace bench {

QString ResultTable::Markdown(const QString& heading) const {
    QString text = heading + u'\n';
    text += QStringLiteral("| Figure | Measured | Baseline in the same run | Ratio | Target | Met |\n");
    text += QStringLiteral("|---|---|---|---|---|---|\n");
    for (const Row& row : rows_)
        text += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |\n")
                    .arg(row.figure, row.measured, row.baseline, row.ratio, row.target, row.met);
    if (!notes_.isEmpty())
        text += u'\n' + notes_.join(u'\n') + u'\n';
    if (!failures_.isEmpty())
        text += QStringLiteral("\nCHECKS FAILED:\n- ") + failures_.join(QStringLiteral("\n- ")) + u'\n';
    else if (byteChecks_ > 0)
        text +=
            QStringLiteral("\nChecks (%1 logs): every byte accounted for, each client's lines in order.\n")
                .arg(byteChecks_);
    return text;
}

} // namespace bench
