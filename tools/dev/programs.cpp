#include "DevPrograms.h"

#include "app/ListTest.h"
#include "app/Panel_Standard.h"
#include "app/ProteinGel.h"
#include "app/Start.h"
#include "app/StartWizzard.h"
#include "app/testGraphics.h"
#include "base/NumberText.h"
#include "dialogs/ArrayDataImportDialog.h"
#include "dialogs/simpleBrowser.h"
#include "gel/AppletTest.h"
#include "io/AbstractGenBankParser.h"
#include "io/EmblProteinParser.h"
#include "io/FileDiskCache.h"
#include "io/GenBankProteinParser.h"
#include "io/ProteinGelSettings.h"
#include "model/GelSetting.h"
#include "model/Vantel.h"
#include "model/extProtein.h"
#include "predict/DynamicProgrammingMatrix.h"
#include "predict/TMHSearch.h"

#include <QApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <QUrl>

namespace pelnora::dev
{

namespace
{

// Returns the failure status itself, so that a console body can end with "return usage(...)". The
// window factories ignore the result and return null instead.
int usage(QTextStream &err, const char *text)
{
    err << "Usage: " << text << "\n";
    err.flush();
    return 1;
}

// Called before a parser is started, so that a missing file ends with a message and status 1. The
// isFile test also turns away directories.
bool readable(const QString &file, QTextStream &err)
{
    const QFileInfo info(file);
    if (info.isFile() && info.isReadable())
        return true;
    err << "Cannot read " << file << "\n";
    err.flush();
    return false;
}

// An interval "start stop [complement]" from args, beginning at first.
struct Interval {
    qint64 start = 0;
    qint64 stop = 0;
    bool complement = false;
};

// Accepts exactly two or three arguments from first on; the third may only be the word
// "complement". With first = 1, the arguments "file 10 20 complement" give n = 3, start 10, stop
// 20 and complement true. On failure *interval may already be partly filled, so it must be used
// only after a true result.
bool parseInterval(const QStringList &args, qsizetype first, Interval *interval)
{
    const qsizetype n = args.size() - first;
    if (n != 2 && n != 3)
        return false;
    bool ok1 = false, ok2 = false;
    interval->start = args[first].toLongLong(&ok1);
    interval->stop = args[first + 1].toLongLong(&ok2);
    if (n == 3 && args[first + 2] != QLatin1String("complement"))
        return false;
    interval->complement = n == 3;
    return ok1 && ok2;
}

// Writes 10 and 20 as "10..20", with " complement" added for the other strand.
QString intervalText(const Interval &i)
{
    return QString::number(i.start) + QStringLiteral("..") + QString::number(i.stop) +
           (i.complement ? QStringLiteral(" complement") : QString());
}

// Reports every callback of the GenBank reader.
class TracingGenBankParser : public AbstractGenBankParser
{
  public:
    // Keeps only a reference to the stream, which must therefore outlive the parser.
    TracingGenBankParser(const QFileInfo &file, QTextStream &out)
        : AbstractGenBankParser(file), out(out)
    {
    }

  protected:
    void startFeature(const QString &key, const QString &location) override
    {
        out << "startFeature: " << key << " " << location << "\n";
    }
    void setOrganism(const QString &text) override { out << "setOrganism: " << text << "\n"; }
    void endFeature(const QString &key, const QString &location) override
    {
        out << "endFeature: " << key << " " << location << "\n";
    }
    void element(const QString &name, const QString &value) override
    {
        out << "element: " << name << "=" << value << "\n";
    }

  private:
    QTextStream &out;
};

// A window program: the window comes from make; the event loop runs until
// the last window is closed.
Body window(std::function<QWidget *(const QStringList &args, QTextStream &err)> make)
{
    // make is captured by value because the returned Body lives on in the program table long after
    // this call has ended. A null widget means that the factory has already reported the reason,
    // so the event loop is not entered and the status is 1.
    return [make](const QStringList &args, QTextStream &, QTextStream &err) {
        if (!make(args, err))
            return 1;
        return QApplication::exec();
    };
}

Body window(std::function<QWidget *()> make)
{
    // Adds the check for stray arguments and passes the rest to the other overload. A lambda
    // without parameters selects this overload, since std::function accepts only callables that
    // fit its signature.
    return window([make](const QStringList &args, QTextStream &err) -> QWidget * {
        if (!args.isEmpty()) {
            err << "This program takes no arguments.\n";
            err.flush();
            return nullptr;
        }
        return make();
    });
}

// An entry point that does nothing.
int nothing(const QStringList &, QTextStream &, QTextStream &)
{
    return 0;
}

} // namespace

int emblProteinParserMain(const QStringList &args, QTextStream &out, QTextStream &err)
{
    Interval interval;
    // A file alone prints the DNA of the first protein, if there is one; anything after the file
    // must form a complete interval, whose DNA is printed instead.
    const bool withInterval = args.size() > 1;
    if (args.isEmpty() || (withInterval && !parseInterval(args, 1, &interval)))
        return usage(err, "EmblProteinParser embl-file [start stop [complement]]");
    if (!readable(args[0], err))
        return 1;
    EmblProteinParser parser{QFileInfo(args[0])};
    parser.start();
    const std::vector<ProteinPtr> &proteins = parser.getList();
    out << "Proteins: " << proteins.size() << "\n";
    if (withInterval) {
        out << "DNA " << intervalText(interval) << ": "
            << parser.getDNASequence(interval.start, interval.stop, interval.complement) << "\n";
    } else if (!proteins.empty()) {
        // Relies on the EMBL parser storing extProtein objects; the cast itself checks nothing.
        const auto *first = static_cast<const extProtein *>(proteins.front().get());
        out << "DNA of " << first->getShortName() << ": " << first->getDNASequence() << "\n";
    }
    out.flush();
    return 0;
}

int genBankProteinParserMain(const QStringList &args, QTextStream &out, QTextStream &err)
{
    Interval interval;
    const bool withInterval = args.size() > 1;
    if (args.isEmpty() || (withInterval && (args.size() < 4 || !parseInterval(args, 2, &interval))))
        return usage(err, "GenBankProteinParser gbk-file [accession start stop [complement]]");
    if (!readable(args[0], err))
        return 1;
    GenBankProteinParser parser{QFileInfo(args[0])};
    parser.start();
    for (const ProteinPtr &p : parser.getList())
        out << p->getShortName() << "\t" << p->getAccNo() << "\t"
            << numtext::floatToString(p->getIEP()) << "\t" << numtext::floatToString(p->getMass())
            << "\n";
    out << "Proteins: " << parser.getList().size() << "\n";
    if (withInterval) {
        out.flush();
        out << "DNA " << args[1] << " " << intervalText(interval) << ": "
            << parser.getDNASequence(args[1], interval.start, interval.stop, interval.complement)
            << "\n";
    }
    out.flush();
    return 0;
}

int abstractGenBankParserMain(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1)
        return usage(err, "AbstractGenBankParser gbk-file");
    if (!readable(args[0], err))
        return 1;
    // The parser writes to out from its callbacks while startParsing runs, so the trace appears in
    // the order in which the reader reports things.
    TracingGenBankParser parser(QFileInfo(args[0]), out);
    try {
        parser.startParsing();
    } catch (const std::exception &e) {
        // The trace up to the failure is flushed first, so that it comes before the error message.
        out.flush();
        err << "IOException: " << e.what() << "\n";
        err.flush();
        return 1;
    }
    out.flush();
    return 0;
}

int proteinGelSettingsMain(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1)
        return usage(err, "ProteinGelSettings settings-file");
    // Takes the shared GelSetting instance and writes it without changing any of it here. The
    // argument names the output file, so it is not tested with readable(), which would refuse a
    // new file.
    ProteinGelSettings settings(QString(), QString(), GelSetting::getInstance());
    settings.setLaf(QString());
    try {
        settings.writeXML(args[0]);
    } catch (const std::exception &e) {
        err << e.what() << "\n";
        err.flush();
        return 1;
    }
    out << "Written: " << args[0] << "\n";
    out.flush();
    return 0;
}

int diskCacheMain(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1)
        return usage(err, "DiskCache cache-file");
    // Stores one short text and reads it back through the offset that saveBytes returned. The
    // cache is created inside the try block, so a failure to open it is reported in the same way
    // as a failed read or write.
    try {
        FileDiskCache cache(args[0]);
        const QByteArray text("This is a test of the disk cache.");
        const std::int64_t offset = cache.saveBytes(text);
        out << "Stored at " << offset << ": " << QString::fromLatin1(text) << "\n";
        out << "Read back: " << QString::fromLatin1(cache.loadBytes(offset)) << "\n";
        out.flush();
    } catch (const std::exception &e) {
        out.flush();
        err << e.what() << "\n";
        err.flush();
        return 1;
    }
    return 0;
}

int emblParserOldMain(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (!args.isEmpty())
        return usage(err, "EmblParser_old");
    const QString line = QStringLiteral("FT   CDS             complement(<2107..>3456)");
    // Group 1 is the optional "complement(", groups 2 and 3 are the two positions; the < and >
    // marks are matched but stay outside the number groups. For the line above, group 0 is
    // "complement(<2107..>3456", group 2 is 2107 and group 3 is 3456. The closing bracket is not
    // part of the match.
    static const QRegularExpression location(
        QStringLiteral("(complement\\()?<?>?(\\d+)\\.+<?>?(\\d+)"));
    out << line << "\n";
    for (QRegularExpressionMatchIterator it = location.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A group that took no part in the match has start -1 and prints "(none)", which tells it
        // apart from one that matched empty text. Group 1 would do so for a plain location such as
        // 12..50.
        for (int g = 0; g <= m.lastCapturedIndex(); ++g)
            out << "Group " << g << ": "
                << (m.capturedStart(g) < 0 ? QStringLiteral("(none)") : m.captured(g)) << "\n";
    }
    out.flush();
    return 0;
}

const std::vector<Program> &programs()
{
    static const std::vector<Program> list = {
        {QStringLiteral("Vantel"), false,
         [](const QStringList &args, QTextStream &, QTextStream &err) {
             return Vantel::main(args, err);
         }},
        {QStringLiteral("AppletTest"), true, window([] { return pelnora::applet::test::main(); })},
        {QStringLiteral("StartWizzard"), true, window([] { return StartWizzard::main(); })},
        {QStringLiteral("Panel_Standard"), true, window([] { return Panel_Standard::main(); })},
        {QStringLiteral("ListTest"), true,
         window([](const QStringList &args, QTextStream &err) -> QWidget * {
             if (args.size() != 1) {
                 usage(err, "ListTest fasta-file");
                 return nullptr;
             }
             QString error;
             QWidget *w = test::main(args[0], &error);
             if (!w) {
                 err << error << "\n";
                 err.flush();
             }
             return w;
         })},
        {QStringLiteral("testGraphics"), true, window([] { return testGraphics::main(); })},
        {QStringLiteral("Start"), true, window([] { return Start::main(); })},
        {QStringLiteral("ProteinGel"), true, window([] { return ProteinGel::main(); })},
        {QStringLiteral("ArrayDataImportDialog"), true,
         window([] { return ArrayDataImportDialog::main(); })},
        {QStringLiteral("simpleBrowser"), true,
         window([](const QStringList &args, QTextStream &err) -> QWidget * {
             const QUrl url = args.size() == 1 ? QUrl::fromUserInput(args[0]) : QUrl();
             if (!url.isValid()) {
                 usage(err, "simpleBrowser address");
                 return nullptr;
             }
             return simpleBrowser::main(url);
         })},
        {QStringLiteral("EmblProteinParser"), false, emblProteinParserMain},
        {QStringLiteral("GenBankProteinParser"), false, genBankProteinParserMain},
        {QStringLiteral("AbstractGenBankParser"), false, abstractGenBankParserMain},
        {QStringLiteral("ProteinGelSettings"), false, proteinGelSettingsMain},
        {QStringLiteral("DiskCache"), false, diskCacheMain},
        {QStringLiteral("EmblParser_old"), false, emblParserOldMain},
        {QStringLiteral("DynamicProgrammingMatrix"), false,
         [](const QStringList &args, QTextStream &out, QTextStream &err) {
             if (!args.isEmpty())
                 return usage(err, "DynamicProgrammingMatrix");
             phmm::DynamicProgrammingMatrix::developerMain(out);
             return 0;
         }},
        {QStringLiteral("TMHSearch"), false,
         [](const QStringList &args, QTextStream &out, QTextStream &err) {
             if (args.size() > 1)
                 return usage(err, "TMHSearch [model-file]");
             return phmm::TMHSearch::developerMain(
                 args.isEmpty() ? QStringLiteral(":/tmh.obj") : args[0], out);
         }},
        // Entry points that do nothing.
        {QStringLiteral("FASTAProteinParser"), false, nothing},
        {QStringLiteral("PNRSave"), false, nothing},
        {QStringLiteral("SignalPeptidePredictor"), false, nothing},
        {QStringLiteral("HMM"), false, nothing},
        {QStringLiteral("SpotPaintContext"), false, nothing},
    };
    return list;
}

// Compares names exactly, including case, and returns null for an unknown one, so the caller must
// test the result before using it. The pointer refers to the static table and must not be deleted.
const Program *findProgram(const QString &name)
{
    for (const Program &p : programs())
        if (p.name == name)
            return &p;
    return nullptr;
}

} // namespace pelnora::dev
