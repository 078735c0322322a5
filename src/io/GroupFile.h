#pragma once
// Group files: one protein group saved by the group window. The file is an
// object-serialization stream (magic 0xACED, version 5) holding two objects:
//
//   1. a string: the group's name;
//   2. a growable list (class "java.util.ArrayList") of the group's proteins
//      in group order, each a
//      pelnora.Protein or pelnora.extProtein object with every stored field
//      of the record: texts, pI and MW values, cleavage site, coding-sequence
//      position, helix count, data source, display flags, its colour (class
//      "java.awt.Color", or null for none) and its named signals (a hash
//      table, class "java.util.Hashtable", of texts to floats, or null for
//      none). An extProtein adds its coding regions (an ArrayList of
//      pelnora.CodingArea, or null for none), its coding DNA and its
//      organism-group code.
//
// A protein that occurs twice in a group is written once and referenced the
// second time, and reads back as one record in both places. The sequence is
// always written as text (its cache position as 0), so a file never depends
// on a sequence cache of the program run that wrote it.
//
// Reading is strict: every class must be one of those above with its serial
// version identifier, every field must be there with its type, and a
// damaged or truncated stream, another class or data after the list fail
// with the reason. The records read are new proteins, not those of any
// model.

#include "base/BinaryIO.h"
#include "model/Protein.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace pelnora {

class GroupFileError : public FormatError {
  public:
    using FormatError::FormatError;
};

namespace groupfile {
// Serial version identifiers of the program's own classes in group files.
constexpr std::int64_t proteinVersion = 1;
constexpr std::int64_t extProteinVersion = 1;
constexpr std::int64_t codingAreaVersion = 1;
// The largest group file read.
constexpr qint64 maxFileSize = qint64(1) << 30;
} // namespace groupfile

struct GroupFile {
    QString name;
    std::vector<ProteinPtr> proteins;
};

// The stream of a group file. Throws GroupFileError for a record it cannot
// write (none of the program's records is such).
QByteArray writeGroupStream(const QString &name, const std::vector<ProteinPtr> &proteins);
// Reads the stream of a group file; throws GroupFileError with the reason.
GroupFile readGroupStream(const QByteArray &data);

// Writes the group to path (through the atomic writer; the name is used as
// given). False with the reason, naming the file, when it cannot be written.
bool saveGroupFile(const QString &path, const QString &name,
                   const std::vector<ProteinPtr> &proteins, QString *error);
// Reads the group file at path; none with the reason, naming the file, when
// it cannot be read or is not a group file.
std::optional<GroupFile> loadGroupFile(const QString &path, QString *error);

} // namespace pelnora
