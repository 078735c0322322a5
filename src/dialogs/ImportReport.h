#pragma once
// What an import of pasted rows tells the user when some rows were not
// used: how many rows were used of how many, the first few identifiers that
// matched no protein and those of the rows that could not be read.

#include <QString>
#include <QStringList>

namespace pelnora
{

struct ImportReport {
    // At most this many identifiers are named per kind.
    static constexpr int MAX_NAMED = 5;

    int used = 0;
    int total = 0;
    QStringList unmatched;  // identifiers that matched no protein
    QStringList unreadable; // identifiers (or "row n") of rows that could not be read

    // Whether every row was used.
    bool complete() const { return unmatched.isEmpty() && unreadable.isEmpty(); }
    // The box text, e.g. "3 of 5 rows were used.\nNo protein found for:
    // abc, def\nNot readable: row 4".
    QString text() const;
    // How a row is named: its identifier, or "row n" (1-based) without one.
    static QString rowName(const QString &id, int row);
};

} // namespace pelnora
