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
    text += failures_.isEmpty()
                ? QStringLiteral("\nChecks: every byte accounted for.\n")
                : QStringLiteral("\nCHECKS FAILED:\n- ") + failures_.join(QStringLiteral("\n- ")) + u'\n';
    return text;
}

} // namespace bench
