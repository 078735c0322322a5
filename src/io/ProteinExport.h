#pragma once
// Protein-list exports: the common base holds a copy of the proteins and the
// component that asks, lets the user choose the target file and writes what
// the exporter yields. CSVExport writes tab-separated lines, BinExport the
// compact binary list that BinImport reads back.
//
// Files are written through the atomic file writer: the target is replaced
// only when everything has been written, so a failure never leaves a
// half-written file in place of an old one. Every failure shows "Error saving data !" and
// writeData answers false.

#include "model/Protein.h"

#include <QString>
#include <vector>

class QObject;

namespace pelnora {

class ProteinExport {
  public:
    ProteinExport(const std::vector<ProteinPtr> &proteins, QObject *component);
    virtual ~ProteinExport() = default;

    ProteinExport(const ProteinExport &) = delete;
    ProteinExport &operator=(const ProteinExport &) = delete;

    // Writes every text that next() yields while hasNext() is true, in the
    // platform's default character set. Returns whether the file was written.
    virtual bool writeData(const QString &file);
    // The next text to write; a null text when there is none.
    virtual QString next() = 0;
    virtual bool hasNext() = 0;
    // Asks for the target file (save chooser, the extension put in place of
    // the chosen one, "Overwrite existing file ?" for an existing file).
    // Empty when the user cancels or declines to overwrite.
    virtual QString getFile();
    virtual QString getExtension() = 0;

    const std::vector<ProteinPtr> &getList() const { return list; }
    QObject *getComponent() const { return component; }

    // The chosen path with its extension replaced: cut before the last "."
    // when the file name has one, then extension appended.
    static QString withExtension(const QString &chosen, const QString &extension);
    // The export target: a save chooser over parent starting in folder with
    // the given filters, the chosen name given the extension, and the
    // "Overwrite existing file ?" question for an existing file. Empty when
    // the user cancels or declines to overwrite.
    static QString chooseTarget(QObject *parent, const QString &folder, const QStringList &filters,
                                const QString &extension);
    // Writes data to file through the atomic file writer; false on any error
    // (the old file, if any, stays untouched).
    static bool saveBytes(const QString &file, const QByteArray &data);
    // The "Error saving data !" box.
    void showSaveError() const;

  protected:
    std::vector<ProteinPtr> list;
    QObject *component = nullptr;
};

} // namespace pelnora
