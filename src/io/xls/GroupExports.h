#pragma once
// The two exports of a protein group that the group window builds itself:
// the spreadsheet (one sheet "Pelnora - <group>", a bold heading row, one
// row per protein) and the FASTA text (">short|name|accession" and the whole
// sequence on one line per protein). Both keep the group's order.

#include "io/xls/XlsWorkbook.h"
#include "model/Protein.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace pelnora {

// The eleven headings of the spreadsheet's first row.
QStringList groupSpreadsheetHeadings();

// The workbook of a group. Throws XlsLimitError when the group has more
// proteins than a sheet has rows below its heading, or a text longer than a
// cell holds.
XlsWorkbook groupSpreadsheet(const QString &groupName, const std::vector<ProteinPtr> &proteins);

// The FASTA records of the proteins; an absent name or accession is written
// as "null".
QString groupFasta(const std::vector<ProteinPtr> &proteins);

} // namespace pelnora
