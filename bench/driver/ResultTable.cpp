/*
 * Renders a ResultTable as a Markdown table and carries it whole through a JSON file. Markdown
 * prints the rows in the order they were added, then the notes, then either the failed checks or,
 * when none failed and at least one byte check ran, a count of those checks. Save writes every
 * field of the table. Load rebuilds a table through Add, Note and Fail, so a loaded table behaves
 * as if it had been filled in place. An unreadable or empty file is reported as a failure inside
 * the returned table, not to the caller.
 */
#include "ResultTable.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
    // Any failure hides the byte-check count, so the pass line appears only when no check failed
    // and at least one byte check ran.
    if (!failures_.isEmpty())
        text += QStringLiteral("\nCHECKS FAILED:\n- ") + failures_.join(QStringLiteral("\n- ")) + u'\n';
    else if (byteChecks_ > 0)
        text +=
            QStringLiteral("\nChecks (%1 logs): every byte accounted for, each client's lines in order.\n")
                .arg(byteChecks_);
    return text;
}

namespace {

QJsonObject RowToJson(const ResultTable::Row& row) {
    return {{QStringLiteral("figure"), row.figure},     {QStringLiteral("measured"), row.measured},
            {QStringLiteral("baseline"), row.baseline}, {QStringLiteral("ratio"), row.ratio},
            {QStringLiteral("target"), row.target},     {QStringLiteral("met"), row.met}};
}

// A missing key reads as an empty cell, since QJsonValue::toString on an undefined value gives an
// empty string.
ResultTable::Row RowFromJson(const QJsonObject& row) {
    return {row.value(u"figure").toString(),   row.value(u"measured").toString(),
            row.value(u"baseline").toString(), row.value(u"ratio").toString(),
            row.value(u"target").toString(),   row.value(u"met").toString()};
}

} // namespace

bool ResultTable::Save(const QString& path) const {
    QJsonArray rows;
    for (const Row& row : rows_)
        rows.append(RowToJson(row));
    const QJsonObject table{{QStringLiteral("rows"), rows},
                            {QStringLiteral("notes"), QJsonArray::fromStringList(notes_)},
                            {QStringLiteral("failures"), QJsonArray::fromStringList(failures_)},
                            {QStringLiteral("byteChecks"), byteChecks_}};
    QFile file(path);
    // Success needs the open, a write of at least one byte and the flush. toJson always yields at
    // least the braces, so a zero or negative write count means the write failed.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QJsonDocument(table).toJson()) > 0 && file.flush();
}

ResultTable ResultTable::Load(const QString& path) {
    ResultTable table;
    QFile file(path);
    const QJsonObject saved =
        file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    // Also true for a file that is not valid JSON, or whose document is not an object, since
    // object() then returns an empty object.
    if (saved.isEmpty()) {
        table.Fail(QStringLiteral("no table in %1").arg(path));
        return table;
    }
    for (const QJsonValue row : saved.value(u"rows").toArray())
        table.Add(RowFromJson(row.toObject()));
    for (const QJsonValue note : saved.value(u"notes").toArray())
        table.Note(note.toString());
    for (const QJsonValue failure : saved.value(u"failures").toArray())
        table.Fail(failure.toString());
    // A missing key gives 0, so Markdown then leaves out the pass line.
    table.byteChecks_ = saved.value(u"byteChecks").toInt();
    return table;
}

} // namespace bench
