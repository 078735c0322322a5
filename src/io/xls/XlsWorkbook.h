#pragma once
// A spreadsheet workbook in the binary Excel 97-2003 format (".xls", BIFF8)
// with one sheet of text and number cells.
//
// The workbook stream holds the global records (code page, window, fonts,
// cell formats, the sheet's name and position, the shared string table with
// its index) and then the sheet (dimensions, one record per cell, window).
// The stream is stored as "Workbook" in an OLE2 compound document written
// with libgsf.
//
// The format has hard limits: 65536 rows, 256 columns, 32767 characters in a
// cell and 31 in a sheet name. A cell outside them throws XlsLimitError
// instead of being written broken; a sheet name is made valid (the
// characters the format forbids replaced, cut to 31 characters). A number
// that is not finite is written as an error cell (NaN as #NUM!, an infinity
// as #DIV/0!).

#include "base/Error.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <stdexcept>
#include <utility>

namespace pelnora {

// A cell that the format cannot hold.
class XlsLimitError : public Error {
  public:
    using Error::Error;
};

class XlsWorkbook {
  public:
    static constexpr int maxRows = 65536;
    static constexpr int maxColumns = 256;
    static constexpr int maxTextLength = 32767;
    static constexpr int maxSheetNameLength = 31;

    // Plain cells, or the bold heading style.
    enum class Style { Normal, Heading };

    // Error codes of error cells.
    static constexpr unsigned char errorDiv0 = 0x07;
    static constexpr unsigned char errorNum = 0x24;

    // One sheet named validSheetName(sheetName).
    explicit XlsWorkbook(const QString &sheetName);

    QString sheetName() const { return name; }

    // Sets a cell; a later call for the same cell replaces it. Throws
    // XlsLimitError for a row or column outside the sheet or a text longer
    // than maxTextLength.
    void setText(int row, int column, const QString &text, Style style = Style::Normal);
    void setNumber(int row, int column, double value, Style style = Style::Normal);

    // The BIFF8 workbook stream.
    QByteArray workbookStream() const;
    // The whole ".xls" file: the stream inside an OLE2 compound document.
    // Empty, with the reason in error, when the container cannot be built.
    QByteArray fileBytes(QString *error = nullptr) const;
    // Replaces path with the file through the atomic file writer; false
    // with "<file>: <reason>" in error on failure.
    bool save(const QString &path, QString *error = nullptr) const;

    // The name with the characters : \ / ? * [ ] and control characters
    // replaced by "_", a leading or trailing apostrophe likewise, cut to
    // maxSheetNameLength characters; "Sheet1" for an empty name.
    static QString validSheetName(const QString &name);

  private:
    struct Cell {
        enum class Kind { Text, Number } kind = Kind::Text;
        QString text;
        double number = 0.0;
        Style style = Style::Normal;
    };
    void checkPosition(int row, int column) const;

    QString name;
    std::map<std::pair<int, int>, Cell> cells; // by (row, column)
};

} // namespace pelnora
