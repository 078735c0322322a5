#pragma once
// Reads an ".xls" file back with an independent reader, the xlrd module of
// Debian's python3-xlrd, and with LibreOffice where it is installed.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

struct XlsCell {
    QString kind; // "empty", "text", "number", "error", "blank", ...
    QVariant value; // text, number or error code
    bool bold = false;
};

struct XlsSheetContent {
    bool ok = false;
    QString error;
    QStringList sheets;
    std::vector<std::vector<XlsCell>> rows; // of the first sheet, each up to its last cell
};

inline QString xlsPython()
{
    // Debian's interpreter, where python3-xlrd installs the module.
    if (QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

inline XlsSheetContent readXls(const QString &file)
{
    static const char *script = R"(
import sys, json, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True, ragged_rows=True)
kinds = {0: 'empty', 1: 'text', 2: 'number', 3: 'date', 4: 'bool', 5: 'error', 6: 'blank'}
sheet = book.sheet_by_index(0)
rows = []
for r in range(sheet.nrows):
    row = []
    for c in range(sheet.row_len(r)):
        cell = sheet.cell(r, c)
        font = book.font_list[book.xf_list[cell.xf_index].font_index]
        row.append([kinds[cell.ctype], cell.value, font.weight >= 700])
    rows.append(row)
print(json.dumps({'sheets': book.sheet_names(), 'rows': rows}))
)";
    XlsSheetContent out;
    const QString python = xlsPython();
    if (python.isEmpty()) {
        out.error = QStringLiteral("no python3 found (the suite needs python3-xlrd)");
        return out;
    }
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QString::fromLatin1(script), file});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        out.error = QString::fromLocal8Bit(p.readAllStandardError());
        if (out.error.isEmpty())
            out.error = QStringLiteral("xlrd did not finish");
        return out;
    }
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    for (const QJsonValue &s : o.value(QStringLiteral("sheets")).toArray())
        out.sheets << s.toString();
    for (const QJsonValue &r : o.value(QStringLiteral("rows")).toArray()) {
        std::vector<XlsCell> row;
        for (const QJsonValue &c : r.toArray()) {
            const QJsonArray a = c.toArray();
            row.push_back({a.at(0).toString(), a.at(1).toVariant(), a.at(2).toBool()});
        }
        out.rows.push_back(std::move(row));
    }
    out.ok = true;
    return out;
}

// LibreOffice's headless converter, or an empty text when it is not installed.
inline QString sofficeProgram()
{
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString p = QStandardPaths::findExecutable(QLatin1String(name));
        if (!p.isEmpty())
            return p;
    }
    return QString();
}

// The first sheet as LibreOffice's CSV conversion writes it (UTF-8); empty
// when the conversion fails.
inline QByteArray sofficeCsv(const QString &xls, const QString &outDir)
{
    QProcess p;
    p.start(sofficeProgram(),
            {QStringLiteral("-env:UserInstallation=file://") + outDir + QStringLiteral("/profile"),
             QStringLiteral("--headless"), QStringLiteral("--convert-to"),
             QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
             outDir, xls});
    if (!p.waitForFinished(180000) || p.exitCode() != 0)
        return QByteArray();
    QFile f(QDir(outDir).filePath(QFileInfo(xls).completeBaseName() + QStringLiteral(".csv")));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}
