#pragma once
// Tab-separated export of a protein list: a heading line and an empty line
// in front of the first protein, then one line per protein.

#include "io/ProteinExport.h"

#include <QChar>
#include <QStringList>

namespace pelnora {

class CSVExport : public ProteinExport {
  public:
    // The separator is the tab character unless a caller gives another.
    CSVExport(const std::vector<ProteinPtr> &proteins, QObject *component,
              QChar separator = QChar(9));

    // The next line (with the heading in front of the first protein); a null
    // text when every protein has been written.
    QString next() override;
    bool hasNext() override;
    QString getExtension() override { return QStringLiteral(".csv"); }

    // The twelve column headings.
    static QStringList headings();
    // The twelve fields of one protein.
    static QStringList fields(const Protein &p);

  private:
    int i = 0;
    QChar sep;
};

} // namespace pelnora
