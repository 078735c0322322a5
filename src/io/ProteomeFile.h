#pragma once
// The proteome file: the computed properties of all proteins of one organism
// (accession, names, pI, MW, mature pI and MW, cleavage data, helix count),
// without sequences, so that a whole proteome plots without parsing and
// predicting again. Big-endian:
//
//   int32 marker (1), int32 count, text organism,
//   count x { text accession, text name, text short name, float pI, float MW,
//             float mature pI, float mature MW, int32 cleavage position,
//             float cleavage probability, int32 helix count }
//
// A text is an int32 character count followed by one byte per character (its
// low 8 bits). The batch generator that writes these files from a folder of
// sequence files is PNRExport (programs/ProteomeGenerator.h).

#include "model/Protein.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

class QIODevice;

namespace pelnora {

class DataReader;

namespace console {
class Lines;
}

class ProteomeFile {
  public:
    // Bytes of the shortest protein record (empty texts).
    static constexpr int MIN_RECORD_SIZE = 3 * 4 + 7 * 4;

    // --- reading ---
    // Reads one proteome file and appends its proteins to list. Each record
    // is a new Protein with the stored fields set directly (line feeds
    // removed from name and short name), its organism the file's organism,
    // nothing recalculated. Throws FormatError when the data ends early or
    // holds an impossible count or length; list is left unchanged then.
    static void load(DataReader &in, std::vector<ProteinPtr> &list);
    // The same over the rest of a byte stream (not closed here).
    static void load(QIODevice &in, std::vector<ProteinPtr> &list);
    static std::vector<ProteinPtr> loadFromStream(QIODevice &in);
    // Throws FormatError when the file cannot be read.
    static std::vector<ProteinPtr> loadFromFile(const QString &file);
    // The count and the organism of a proteome file; throw FormatError.
    static int getSize(const QString &file);
    static QString getOrganism(const QString &file);

    // --- writing ---
    // The bytes of a proteome file / of the records alone.
    static QByteArray encode(const std::vector<ProteinPtr> &proteins, const QString &organism);
    static QByteArray encodeRecords(const std::vector<ProteinPtr> &proteins);
    // Creates or replaces the file. Prints "Creating file <path>. The file
    // contains <n> proteins" first (on console, or standard output without
    // one). Written through the atomic writer: throws Error ("<file>:
    // <reason>") when the file cannot be written, and the old file stays.
    static void write2File(const QString &file, const std::vector<ProteinPtr> &proteins,
                           const QString &organism, console::Lines *console = nullptr);
    // The same for records the caller has no more use for: they are let go
    // while the file is written and synced.
    static void write2File(const QString &file, std::vector<ProteinPtr> &&proteins,
                           const QString &organism, console::Lines *console = nullptr);
    // Appends the records to an existing file and raises its count: the file
    // is read, extended and replaced whole through the atomic writer. Prints
    // "Appending <n> proteins to file <path>" first. Throws Error when the
    // file is missing, damaged or cannot be written; it is unchanged then.
    static void append2File(const QString &file, const std::vector<ProteinPtr> &proteins,
                            console::Lines *console = nullptr);
};

} // namespace pelnora
