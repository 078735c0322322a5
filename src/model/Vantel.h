#pragma once
// A developer program: pI and MW of every N-terminal and every C-terminal
// truncation of one built-in protein sequence, as comma-separated text.

#include <QString>
#include <QStringList>

class QTextStream;

namespace pelnora
{

class Vantel
{
  public:
    // The first 120 residues of bovine serum albumin (UniProt P02769).
    static const QString sequence;

    // The table for seq: the header "-AA-left,pI,MW,Sequence" and one line
    // per number of residues removed from the N-terminus (0 up to all but
    // one: removed, pI, MW, what is left), then the header
    // "-AA-right,pI,MW,Sequence" and the same for the C-terminus.
    static QString truncationTable(const QString &seq);

    // args: the file to write the table of the built-in sequence to. 0 on
    // success; 1 for a missing argument or a file that cannot be written
    // (the reason goes to err).
    static int main(const QStringList &args, QTextStream &err);
};

} // namespace pelnora
