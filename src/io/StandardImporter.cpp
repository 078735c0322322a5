#include "io/StandardImporter.h"

#include "base/Console.h"
#include "base/GuiThread.h"
#include "base/ProgressMonitor.h"
#include "base/Prompter.h"
#include "io/EmblProteinParser.h"
#include "io/FASTAProteinParser.h"
#include "io/GenBankProteinParser.h"
#include "io/LineReader.h"
#include "io/MessageLog.h"
#include "io/ProteomeFile.h"
#include "model/CombiList.h"
#include "model/ImportAcceptor.h"
#include "model/extProtein.h"
#include "predict/CodingRegionAdapter.h"
#include "predict/FeaturePredictor.h"
#include "predict/GlobalCAICalculation.h"

#include <QFile>
#include <QIODevice>
#include <utility>
#include <zip.h>

namespace pelnora {

namespace {

void say(const char *text)
{
    console::out(QString::fromUtf8(text));
}

// An error box now (no log holds it back).
void showBox(ImportAcceptor *acceptor, const QString &text, const QString &title)
{
    MessageLog::box(nullptr, acceptor, text, title);
}

} // namespace

StandardImporter::StandardImporter(ImportAcceptor *a, const QString &text)
    : acceptor(a), type(getFileType(text)), data(text)
{
}

StandardImporter::StandardImporter(ImportAcceptor *a, const QFileInfo &f)
    : acceptor(a), type(getFileType(f)), hasFile(true), file(f)
{
}

// The stream is used by readProteome() alone. parse() looks at hasFile and otherwise at data,
// which this constructor leaves empty, so this form serves the PNR type.
StandardImporter::StandardImporter(int t, ImportAcceptor *a, std::shared_ptr<QIODevice> in,
                                   int group)
    : acceptor(a), type(t), input(std::move(in)), spp(group)
{
}

StandardImporter::StandardImporter(int t, ImportAcceptor *a, const QFileInfo &f, int group)
    : acceptor(a), type(t), hasFile(true), file(f), spp(group)
{
}

StandardImporter::~StandardImporter()
{
    // A running import hands its steps to the GUI thread and waits for them;
    // when that is this thread, keep serving them until the import has ended.
    stopAll();
    waitForThread(this);
}

namespace {

// Whether a line's bytes are such as text has: UTF-8 without control bytes
// other than tab, vertical tab and form feed. When cut is set the line goes
// on after these bytes, so a character may be cut at their end.
bool isTextLine(std::string_view line, bool cut)
{
    const auto *p = reinterpret_cast<const unsigned char *>(line.data());
    const std::size_t n = line.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned c = p[i];
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\v' && c != '\f') || c == 0x7F)
                return false;
            ++i;
            continue;
        }
        // The length of the sequence a lead byte starts, and the least value
        // its second byte may have and the most (no overlong forms, no
        // surrogates, nothing beyond U+10FFFF).
        std::size_t len = 0;
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        for (std::size_t k = 1; k < len; ++k) {
            if (i + k >= n)
                return cut; // the rest of the character is in the next piece
            const unsigned b = p[i + k];
            if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF))
                return false;
        }
        i += len;
    }
    return true;
}

} // namespace

int StandardImporter::checkType(LineReader &reader, const std::function<void(const QString &)> &say)
{
    const auto print = [&say](const char *word) {
        if (say)
            say(QString::fromLatin1(word));
        else
            console::out(QString::fromLatin1(word));
    };
    int result = -1;
    std::string_view line;
    bool continues = false;
    try {
        // Each line is judged by its first piece; the rest of a long line
        // is passed over.
        int lines = 0;
        while (reader.readPiece(line, continues)) {
            if (!reader.pieceStartsLine())
                continue;
            if (++lines > 20)
                break;
            if (!isTextLine(line, continues)) {
                result = -1;
                break;
            }
            if (startsWith(line, "LOCUS") || startsWith(line, "ACCESSION") ||
                startsWith(line, "SOURCE")) {
                result = GENBANK;
                print("GENBANK-File");
            } else if (startsWith(line, "ID ") || startsWith(line, "AC ") ||
                       startsWith(line, "DE ")) {
                result = EMBL;
                print("EMBL-File");
            } else if (startsWith(line, ">")) {
                result = FASTA;
                print("FASTA-File");
            }
        }
    } catch (...) {
        reader.close();
        throw;
    }
    reader.close();
    return result;
}

int StandardImporter::getFileType(const QString &text)
{
    try {
        LineReader reader(text.toUtf8());
        return checkType(reader);
    } catch (const std::exception &) {
        return -1;
    }
}

int StandardImporter::getFileType(const QFileInfo &f)
{
    // libzip takes a C string, so the path is first put into the encoding of the file system.
    const QByteArray path = QFile::encodeName(f.filePath());
    int error = 0;
    if (zip_t *archive = zip_open(path.constData(), ZIP_RDONLY, &error)) {
        bool project = false;
        if (zip_get_num_entries(archive, 0) > 0) {
            // The first entry alone tells a project from another archive. The name belongs to the
            // archive, so the comparison must be finished before zip_close(). Any other archive
            // falls through to the line test below.
            const char *name = zip_get_name(archive, 0, ZIP_FL_ENC_RAW);
            if (name) {
                const std::string_view n(name);
                project = n == "image.png" || n == "PNR.bin" || n == "spots.bin";
            }
        }
        zip_close(archive);
        if (project) {
            say("PNR-File");
            return PNR;
        }
    }
    try {
        LineReader reader(f.filePath());
        return checkType(reader);
    } catch (const std::exception &) {
        return -1;
    }
}

void StandardImporter::stopAll()
{
    stopped = true;
    QMutexLocker lock(&fpLock);
    if (fp)
        fp->stopPrediction();
}

void StandardImporter::readProteome()
{
    // The records already carry their predictions: handed over as read,
    // even when there are none; the monitor is not touched.
    std::vector<ProteinPtr> list;
    try {
        if (hasFile) {
            QFile in(file.filePath());
            if (!in.open(QIODevice::ReadOnly))
                throw SourceReadError(openErrorDescription(file.filePath(), in).toStdString());
            ProteomeFile::load(in, list);
            in.close();
        } else {
            if (!input)
                throw SourceReadError("no input");
            ProteomeFile::load(*input, list);
            input->close();
        }
    } catch (const std::exception &e) {
        console::err(QString::fromUtf8(e.what()));
        showBox(acceptor, QStringLiteral("I/O-Error !"), QStringLiteral("Error"));
        return;
    }
    proteins = std::move(list);
    deliver();
}

template <class Parser> std::vector<ProteinPtr> StandardImporter::parseWith()
{
    std::unique_ptr<Parser> p = hasFile ? std::make_unique<Parser>(file, acceptor)
                                        : std::make_unique<Parser>(data, acceptor);
    p->setProgressMonitor(monitor);
    p->setSourceName(sourceName);
    p->start();
    readError = p->getReadError();
    return p->takeList();
}

void StandardImporter::parse()
{
    readError.clear();
    switch (type) {
    case FASTA:
        proteins = parseWith<FASTAProteinParser>();
        break;
    case EMBL:
        proteins = parseWith<EmblProteinParser>();
        break;
    case GENBANK:
        proteins = parseWith<GenBankProteinParser>();
        break;
    default:
        break;
    }
}

void StandardImporter::predict()
{
    FeaturePredictor *predictor = nullptr;
    {
        QMutexLocker lock(&fpLock);
        fp = std::make_unique<FeaturePredictor>(proteins);
        predictor = fp.get();
    }
    if (ProgressBar *bar = progressBar) {
        const int maximum = 2 * static_cast<int>(proteins.size());
        onGuiThread([bar, maximum] { bar->setMaximum(maximum); });
        predictor->setProgressBar(bar);
    }
    predictor->setSignalpeptidePrediction(spp);
    predictor->setTMHprediction(TMHprediction);
    try {
        if (spp >= GRAMP && spp <= EUKARYA)
            predictor->predictSignalpeptides();
        if (TMHprediction)
            predictor->predictTMHelices();
        if (codonbias) {
            // Only records with coding DNA take part: FASTA and GenBank records
            // and coding regions in other entries have none, and keep CAI -1.
            QList<pelnoracodon::CodingRegionAdapter> regions;
            for (const ProteinPtr &p : proteins) {
                auto *e = dynamic_cast<extProtein *>(p.get());
                if (e && !e->getDNASequence().isEmpty())
                    regions.append(pelnoracodon::CodingRegionAdapter(
                        std::shared_ptr<CodingRegion>(p, static_cast<CodingRegion *>(e))));
            }
            if (ProgressBar *bar = progressBar)
                onGuiThread([bar] {
                    bar->setIndeterminate(true);
                    bar->setText(QStringLiteral("Calculating Codon Adaptation Indices..."));
                });
            if (!regions.isEmpty()) {
                pelnoracodon::GlobalCAICalculation cai(regions);
                cai.getGCAI(spp == EUKARYA ? 1 : 2);
            }
            noCodonDna = regions.isEmpty();
        }
    } catch (const std::exception &e) {
        console::err(QString::fromUtf8(e.what()));
        showBox(acceptor,
                QStringLiteral("Error predicting features: \n") + QString::fromUtf8(e.what()),
                QStringLiteral("I/O-Error"));
    }
    if (ProgressBar *bar = progressBar; bar && codonbias)
        onGuiThread([bar] { bar->setIndeterminate(false); });
    predictor->predictPosition();
}

void StandardImporter::deliver()
{
    ImportAcceptor *a = acceptor;
    if (!a)
        return;
    // The step gets its own copy of the list; the records themselves are shared, not duplicated.
    const std::vector<ProteinPtr> list = proteins;
    onGuiThread([a, list] {
        a->setProteins(std::make_shared<CombiList>(list));
        a->setWaiting(false);
    });
}

void StandardImporter::run()
{
    // An import never competes with the event loop.
    if (QThread::currentThread() == this)
        setPriority(QThread::LowestPriority);
    if (type == PNR) {
        readProteome();
        return;
    }
    if (hasParsed) {
        proteins = std::exchange(parsed, {});
        readError = parsedError;
        hasParsed = false;
    } else {
        parse();
    }
    if (monitor)
        monitor->close();
    if (proteins.empty())
        return;
    noCodonDna = false;
    predict();
    deliver();
    // Codon usage was asked for, but no record brought the DNA it needs
    // (GenBank records never do): said once, after the proteins are in.
    if (noCodonDna && !stopped) {
        ImportAcceptor *a = acceptor;
        onGuiThread([a] {
            Prompter::instance().message(
                a ? a->getComponent() : nullptr,
                QStringLiteral("No codon usage was calculated: none of the imported records "
                               "carries its DNA sequence (GenBank files are not supported "
                               "for codon usage)."),
                QStringLiteral("Codon Usage"), Prompter::Icon::Information);
        });
    }
}

} // namespace pelnora
