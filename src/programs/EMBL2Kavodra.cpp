#include "programs/EMBL2Kavodra.h"

#include "base/AtomicFile.h"
#include "base/Console.h"
#include "base/FileLock.h"
#include "base/NumberText.h"
#include "base/Parallel.h"
#include "model/GelDefaults.h"
#include "render/ColorBarPainter.h"
#include "render/GelPainter.h"
#include "render/GelRange.h"
#include "render/AxisScale.h"
#include "io/EMBLAnalyzer.h"
#include "io/EmblProteinParser.h"
#include "io/MessageLog.h"
#include "io/InputFile.h"
#include "io/ProjectFile.h"
#include "io/StandardImporter.h"
#include "model/CombiList.h"
#include "model/GelSetting.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace pelnora {

// The renderer kept to the end of the process. Of external linkage, so that
// the store is never left out and a leak check finds the memory reachable.
extern EMBL2Kavodra *keptRendererAtExit;
EMBL2Kavodra *keptRendererAtExit = nullptr;

namespace {

QString joinPath(const QString &dir, const QString &name)
{
    if (dir.isEmpty() || dir == QLatin1String("."))
        return name;
    if (dir.endsWith(QLatin1Char('/')))
        return dir + name;
    return dir + QLatin1Char('/') + name;
}

const QColor GEL_COLOR(236, 233, 178);

std::atomic<bool> keptToExit{false};
// 72 dots per inch.
constexpr int kDotsPerMeter72Dpi = 2835;

} // namespace

const QString EMBL2Kavodra::USAGE = QStringLiteral(
    "USAGE: EMBL2Kavodra [-p ph1 ph2] [-m mw1 mw2] [-t] embl-file image-file\n\nph1,ph2\t\tpH-range "
    "of virtual gel [optional]\nmw1,mw2\t\tmolecular weight range of virtual gel "
    "[optional]\n-t\t\tenables transmembrane helices prediction [optional]\nembl-file\t\tEMBL-file "
    "or genome review as input data\nimage-file\t\tresulting gel image will be saved here (.png "
    "will be extended to the filename)\n\n");

const QString EMBL2Kavodra::UNKNOWN_ORGANISM = QStringLiteral("unknown organism");

EMBL2Kavodra::EMBL2Kavodra()
    : map(std::make_shared<ColorMap>(QStringLiteral("bgr"), 10)),
      out([](const QString &t) { console::print(stdout, t); }),
      err([](const QString &t) { console::print(stderr, t); })
{
}

EMBL2Kavodra::EMBL2Kavodra(const QString &emblin, const QString &gelout, bool spp, bool tmh,
                           int width, int height)
    : EMBL2Kavodra()
{
    this->emblin = emblin;
    this->gelout = gelout;
    this->spp = spp;
    this->tmh = tmh;
    this->width = width;
    this->height = height;
}

EMBL2Kavodra::EMBL2Kavodra(const QString &emblin, const QString &gelout, bool spp, bool tmh,
                           int width, int height, float ph1, float ph2, float mw1, float mw2)
    : EMBL2Kavodra(emblin, gelout, spp, tmh, width, height)
{
    this->ph1 = ph1;
    this->ph2 = ph2;
    this->mw1 = mw1;
    this->mw2 = mw2;
}

EMBL2Kavodra::~EMBL2Kavodra() = default;

void EMBL2Kavodra::setPrinters(Printer o, Printer e)
{
    out = std::move(o);
    err = std::move(e);
}

ProteinGroupElement *EMBL2Kavodra::getAllProteins()
{
    return dynamic_cast<ProteinGroupElement *>(proteins.get());
}

int EMBL2Kavodra::main(const QStringList &args)
{
    return main(
        args, [](const QString &t) { console::print(stdout, t); },
        [](const QString &t) { console::print(stderr, t); });
}

int EMBL2Kavodra::main(const QStringList &args, const Printer &out, const Printer &err)
{
    float p1 = geldefaults::PH_MIN, p2 = geldefaults::PH_MAX;
    float m1 = geldefaults::MW_MIN, m2 = geldefaults::MW_MAX;
    bool helices = false;
    QStringList files; // input, image, log
    bool bad = false;
    const auto number = [&](qsizetype i, float *v) {
        if (i >= args.size() || !numtext::parseFloat(args[i], v))
            bad = true;
    };
    for (qsizetype i = 0; i < args.size() && !bad; ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("-p")) {
            number(i + 1, &p1);
            number(i + 2, &p2);
            i += 2;
        } else if (a == QLatin1String("-m")) {
            number(i + 1, &m1);
            number(i + 2, &m2);
            i += 2;
        } else if (a == QLatin1String("-t")) {
            helices = true;
        } else if (files.size() < 3) {
            files << a;
        } else {
            out(USAGE);
        }
    }
    if (bad || files.size() < 2) {
        out(USAGE);
        return -1;
    }

    auto renderer =
        std::make_unique<EMBL2Kavodra>(files[0], files[1], true, helices, 640, 480, p1, p2, m1, m2);
    renderer->setPrinters(out, err);
    if (files.size() > 2)
        renderer->setLog(files[2]);
    renderer->setBatchMode(true);
    const int result = renderer->saveGel();
    if (keptToExit) {
        // Never freed: the process ends next and takes the memory back
        // whole.
        keptRendererAtExit = renderer.release();
    }
    return result;
}

void EMBL2Kavodra::keepToExit(bool keep) { keptToExit = keep; }

int EMBL2Kavodra::saveGel()
{
    status = 0;
    delivered = false;
    // A pipe or FIFO is read once, into a copy that all steps read.
    InputFile source(emblin);
    QString why;
    if (!source.open(&why)) {
        err(QStringLiteral("Can not read input file: %1 (%2) !\n").arg(emblin, why));
        return status = 1;
    }
    const QFileInfo input(source.path());
    if (StandardImporter::getFileType(input) != StandardImporter::EMBL) {
        const QString text = InputFile::textProblem(source.path());
        if (text.isEmpty())
            err(QStringLiteral("Not an EMBL file: %1 !\n").arg(emblin));
        else
            err(QStringLiteral("Not an EMBL file: %1 (%2) !\n").arg(emblin, text));
        return status = 1;
    }
    // The organism and its group come from the parse of the whole file,
    // which also finds a read error before anything is imported. What that
    // parse tells is kept, and told only once the import may go on.
    MessageLog told;
    EmblProteinParser parser(input, this);
    parser.setSourceName(emblin);
    parser.setKeepDNA(false); // nothing here uses the DNA
    parser.setMessageLog(&told);
    parser.start();
    if (parser.getReadError().isEmpty()) {
        organism = parser.getOrganism();
        gram = parser.getOrganismGroup();
    } else {
        // What a pre-scan of the file finds tells what went wrong.
        EMBLAnalyzer analyzer(input);
        analyzer.setSourceName(emblin);
        analyzer.setPrintReadErrors(false);
        organism = analyzer.getOrganism();
        gram = analyzer.getOrganismGroup();
        if (!analyzer.getReadError().isEmpty()) {
            // The results of earlier runs are kept: they accumulate, and a
            // part of this genome would stay in them.
            err(QStringLiteral("IOException: %1\nNothing was written !\n")
                    .arg(analyzer.getReadError()));
            return status = 1;
        }
    }
    if (organism.isEmpty())
        organism = UNKNOWN_ORGANISM;
    if (batchMode && organismFileName(organism).isEmpty()) {
        err(QStringLiteral("The organism name \"%1\" can not be used as a file name !\n")
                .arg(organism));
        return status = 1;
    }

    StandardImporter importer(this, input);
    importer.setSourceName(emblin);
    importer.setSignalPeptidePrediction(spp ? gram : StandardImporter::NO_SIGNAL_PEPTIDE_PREDICTION);
    importer.setTMHprediction(tmh);
    importer.calculateCodonBias(false);
    if (importer.getType() == StandardImporter::EMBL) {
        // What the import's own parse would read and tell.
        told.replay();
        importer.setParsed(parser.takeList(), parser.getReadError());
    }
    running = &importer;
    importer.run();
    running = nullptr;
    if (!delivered) {
        if (!importer.getReadError().isEmpty())
            err(QStringLiteral("Nothing was written !\n"));
        else
            err(QStringLiteral("File %1 does not contain any protein sequence.\n").arg(emblin));
        return status = 1;
    }
    return status;
}

QString EMBL2Kavodra::organismFileName(const QString &name)
{
    static const QRegularExpression spaceSlash(QStringLiteral("[ \\t\\n\\x{0B}\\f\\r]/"));
    QString n = name;
    n.replace(spaceSlash, QStringLiteral("_"));
    n.replace(QLatin1Char('/'), QLatin1Char('_'));
    n.replace(QChar(0), QLatin1Char('_'));
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String(".."))
        return QString();
    return n;
}

QString EMBL2Kavodra::statisticsLine(const QString &organism, const CombiList &list)
{
    int membrane = 0, maxHelices = 0, secreted = 0;
    for (const ProteinPtr &p : list) {
        const int h = p->getTMhelices();
        if (h >= 1)
            ++membrane;
        maxHelices = std::max(maxHelices, h);
        if (p->getCleavageProbability() >= 0.5f)
            ++secreted;
    }
    QString name = organism;
    name.replace(QLatin1Char('|'), QLatin1Char('_'));
    return name + QStringLiteral("|%1|%2|%3|%4\n")
                      .arg(list.size())
                      .arg(membrane)
                      .arg(maxHelices)
                      .arg(secreted);
}

QString EMBL2Kavodra::targetDir() const
{
    const QString d = QFileInfo(gelout).path();
    return d.isEmpty() ? QStringLiteral(".") : d;
}

void EMBL2Kavodra::fail(const QString &text)
{
    err(text);
    status = 1;
}

bool EMBL2Kavodra::loadPrevious(const QString &pnr)
{
    out(QStringLiteral("Trying to load: %1\n").arg(pnr));
    // Whether anything is in the project's place (a file, or a link even to
    // nothing) is known before the load, which may fail for any reason, lack
    // of memory included.
    struct stat st{};
    const bool present = ::lstat(QFile::encodeName(pnr).constData(), &st) == 0;
    QString reason;
    try {
        BinaryLoad loader(pnr);
        loader.loadData();
        proteins->addAll(loader.getSave().getAllProteins());
        return true;
    } catch (const std::exception &e) {
        reason = QString::fromLocal8Bit(e.what());
    }
    out(QStringLiteral("Unable to load previous PNR-file:\n\n") + reason + QLatin1Char('\n'));
    if (present) {
        // The earlier proteins would be lost if the run went on.
        fail(QStringLiteral("The earlier project %1 exists but can not be loaded; nothing "
                            "was written !\n")
                 .arg(pnr));
        return false;
    }
    return true;
}

void EMBL2Kavodra::setProteins(std::shared_ptr<CombiList> list)
{
    delivered = true;
    status = 0;
    proteins = list ? std::move(list) : std::make_shared<CombiList>();
    if (running && !running->getReadError().isEmpty()) {
        // The import could not read the whole file (it told why): what it
        // read must not go into the results that later runs build on.
        fail(QStringLiteral("%1 could not be read whole; nothing was written !\n").arg(emblin));
        return;
    }

    const QString dir = targetDir();
    if (batchMode) {
        const QString name = organismFileName(organism.isEmpty() ? UNKNOWN_ORGANISM : organism);
        if (name.isEmpty()) {
            fail(QStringLiteral("The organism name \"%1\" can not be used as a file name !\n")
                     .arg(organism));
            return;
        }
        pictureFile = joinPath(dir, name + QStringLiteral(".png"));
        projectFile = joinPath(dir, name + QStringLiteral(".pnr"));
    } else {
        pictureFile = gelout;
        projectFile = joinPath(dir, QFileInfo(gelout).completeBaseName() + QStringLiteral(".pnr"));
    }

    // Runs on the same organism take turns from reading the earlier project
    // to replacing it; runs sharing a log take turns on it. Locks are always
    // taken in this order, so two runs never wait for each other.
    FileLock projectLock;
    QString error;
    if (!projectLock.lock(FileLock::lockFileFor(projectFile), FileLock::Mode::Wait, &error)) {
        fail(QStringLiteral("Can not lock %1 (%2) !\n").arg(projectFile, error));
        return;
    }
    if (batchMode && QFileInfo::exists(pictureFile) && !loadPrevious(projectFile))
        return;

    // The project, whose deflate takes longest, is made on a helper while
    // this thread draws and encodes the picture; what goes wrong is told in
    // the order of the steps, the picture first. The visibility of every
    // protein is set before: the proteins the picture shows, and then also
    // those the project marks. The helper only reads the proteins, and the
    // drawing is given the proteins it shows.
    int maxHelices = 0;
    const std::vector<ProteinPtr> shown = markShown(&maxHelices);
    if (savepnr)
        markStored();
    QByteArray project;
    QString projectFailure;
    bool projectMade = false;
    std::optional<BackgroundTask> making;
    if (savepnr)
        making.emplace([&] { projectMade = projectData(&project, &projectFailure); });
    QImage image(width, height, QImage::Format_RGB32);
    // A 72-dpi picture: a font of n points is n pixels high.
    image.setDotsPerMeterX(kDotsPerMeter72Dpi);
    image.setDotsPerMeterY(kDotsPerMeter72Dpi);
    {
        QPainter g(&image);
        paintShown(g, shown, maxHelices);
    }
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) {
            making.reset();
            fail(QStringLiteral("Can not write image file %1 (the image can not be encoded) !\n")
                     .arg(pictureFile));
            return;
        }
    }
    // The new files are all made ready before any replaces its earlier one,
    // so that picture, project and log never disagree.
    struct Result {
        QString kind;
        QString file;
        QByteArray data;
    };
    std::vector<Result> results;
    if (making) {
        making->wait();
        if (!projectMade) {
            fail(projectFailure);
            return;
        }
        results.push_back({QStringLiteral("project"), projectFile, project});
    }
    results.push_back({QStringLiteral("image"), pictureFile, png});
    FileLock logLock;
    if (log) {
        if (!logLock.lock(FileLock::lockFileFor(*log), FileLock::Mode::Wait, &error)) {
            fail(QStringLiteral("Can not lock %1 (%2) !\n").arg(*log, error));
            return;
        }
        QByteArray lines;
        if (!logData(&lines))
            return;
        results.push_back({QStringLiteral("log"), *log, lines});
    }
    std::vector<std::unique_ptr<AtomicFile>> files;
    const auto reasonOf = [](const QString &file, const QString &message) {
        return message.startsWith(file + QStringLiteral(": ")) ? message.mid(file.size() + 2)
                                                               : message;
    };
    for (const Result &r : results) {
        if (QFileInfo(r.file).isDir()) {
            fail(QStringLiteral("Can not write %1 file %2 (a directory is in its place) !\n")
                     .arg(r.kind, r.file));
            return;
        }
        auto f = std::make_unique<AtomicFile>(r.file);
        if (!f->open(&error) || f->device()->write(r.data) != r.data.size() ||
            !f->prepare(&error)) {
            if (error.isEmpty())
                error = f->device() ? f->device()->errorString() : QString();
            fail(QStringLiteral("Can not write %1 file %2 (%3) !\n")
                     .arg(r.kind, r.file, reasonOf(r.file, error)));
            return;
        }
        files.push_back(std::move(f));
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files[i]->commit(&error)) {
            fail(QStringLiteral("Can not write %1 file %2 (%3) !\n")
                     .arg(results[i].kind, results[i].file, reasonOf(results[i].file, error)));
            return;
        }
    }
}

bool EMBL2Kavodra::logData(QByteArray *data)
{
    std::vector<QString> keys;
    QHash<QString, QString> lines;
    const auto put = [&](const QString &line) {
        const QString key = line.section(QLatin1Char('|'), 0, 0);
        if (!lines.contains(key))
            keys.push_back(key);
        lines.insert(key, line);
    };
    if (QFileInfo(*log).isFile()) {
        QFile f(*log);
        if (!f.open(QIODevice::ReadOnly)) {
            fail(QStringLiteral("Can not read log file %1 (%2) !\n").arg(*log, f.errorString()));
            return false;
        }
        const QList<QByteArray> raw = f.readAll().split('\n');
        for (QByteArray l : raw) {
            if (l.endsWith('\r'))
                l.chop(1);
            if (!l.isEmpty())
                put(QString::fromLocal8Bit(l));
        }
    }
    QString stats = statisticsLine(organism, *proteins);
    stats.chop(1);
    put(stats);
    data->clear();
    for (const QString &k : keys)
        *data += (lines.value(k) + QLatin1Char('\n')).toLocal8Bit();
    return true;
}

void EMBL2Kavodra::markStored()
{
    for (const ProteinPtr &p : *proteins)
        if (p->getTMhelices() >= 1 || p->getCleavageProbability() >= 0.5f)
            p->setVisible(true);
}

bool EMBL2Kavodra::projectData(QByteArray *data, QString *failure)
{
    // What the project is made from is let go with the renderer (or the
    // next project), not here: freeing it takes a while, and the picture
    // and the files wait for this.
    struct Parts {
        std::vector<ProteinPtr> all, membrane, secretome;
        std::optional<ProteinGroup> groups;
        std::optional<BinarySave> save;
    };
    auto parts = std::make_shared<Parts>();
    projectParts = parts;
    parts->all = proteins->proteins();
    for (const ProteinPtr &p : parts->all) {
        if (p->getTMhelices() >= 1)
            parts->membrane.push_back(p);
        if (p->getCleavageProbability() >= 0.5f)
            parts->secretome.push_back(p);
    }

    ProteinGroup &groups = parts->groups.emplace(proteins);
    groups.add(std::make_shared<ProteinGroupElement>(QStringLiteral("all proteins"), parts->all));
    groups.add(std::make_shared<ProteinGroupElement>(QStringLiteral("membrane subproteome"),
                                                     parts->membrane));
    groups.add(std::make_shared<ProteinGroupElement>(QStringLiteral("secretome"), parts->secretome));
    try {
        const BinarySave &save = parts->save.emplace(groups, *proteins, *proteins, nullptr, QImage(),
                                                     GelSetting::getInstance());
        *data = save.archive();
    } catch (const std::exception &e) {
        *failure = QStringLiteral("Can not write project file %1: %2\n")
                       .arg(projectFile, QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}

std::vector<ProteinPtr> EMBL2Kavodra::markShown(int *maxHelices)
{
    std::vector<ProteinPtr> shown;
    *maxHelices = 0;
    for (const ProteinPtr &p : *proteins) {
        *maxHelices = std::max<int>(*maxHelices, p->getTMhelices());
        if (tmh)
            p->setVisible(p->getTMhelices() >= 2);
        else
            p->setVisible(p->getCleavageProbability() > 0.5f);
        if (p->isVisible())
            shown.push_back(p);
    }
    return shown;
}

void EMBL2Kavodra::paintGel(QPainter &g)
{
    int maxHelices = 0;
    const std::vector<ProteinPtr> shown = markShown(&maxHelices);
    paintShown(g, shown, maxHelices);
}

void EMBL2Kavodra::paintShown(QPainter &g, const std::vector<ProteinPtr> &shown, int maxHelices)
{
    int W = g.device() ? g.device()->width() : width;
    const int H = g.device() ? g.device()->height() : height;

    QFont font(QStringLiteral("SansSerif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(11);
    g.setFont(font);
    g.fillRect(QRect(0, 0, W, H), GEL_COLOR);

    if (tmh)
        map->setRange(2.0f, float(maxHelices));
    else
        map->setRange(0.0f, 1.0f);

    if (spp) {
        // The bar is 40 wide and H - 20 high; it may paint into the 50 x
        // (H - 10) area at (W - 60, 10), where its bottom label's descent fits.
        g.save();
        g.setClipRect(QRect(W - 60, 10, 50, H - 10));
        paintColorBar(g, QRect(W - 60, 10, 40, H - 20), map.get());
        g.restore();
        W -= 60;
    }

    AxisScale phAxis;
    phAxis.setOrientation(AxisScale::HORIZONTAL);
    phAxis.setLogarithmic(false);
    phAxis.setBaseFont(font);
    phAxis.autoTick(ph1, ph2);
    AxisScale mwAxis;
    mwAxis.setOrientation(AxisScale::VERTICAL);
    mwAxis.setLogarithmic(true);
    mwAxis.setBaseFont(font);
    mwAxis.autoTick(mw2 / 1000.0f, mw1 / 1000.0f);
    const int a =
        mwAxis.preferredSize(AxisMetrics::of(mwAxis.axisFont(), g.device()), QSize()).width();
    const int b =
        phAxis.preferredSize(AxisMetrics::of(phAxis.axisFont(), g.device()), QSize()).height();

    g.setPen(Qt::black);
    g.setBrush(Qt::NoBrush);
    g.drawRect(a + 10, b + 10, W - a - 19, H - b - 19);

    GelRange range;
    range.setGelSize(QSize(W - a - 20, H - b - 20));
    range.setGel(mw1, mw2, ph1, ph2);
    range.setCorrection(1.0f);
    GelLook look;
    look.gel_color = GEL_COLOR;
    look.spot_color = QColor(Qt::black);
    look.spot_size = 5;
    look.map = map;
    look.colorMembrane = tmh;
    look.colorSignal = true;
    look.font = font;
    GelPainter painter;
    // The painter leaves out every protein that is not visible: given only
    // the shown ones, it draws the same.
    painter.paint(g, QRect(a + 11, b + 11, W - a - 20, H - b - 20), range, shown, look);

    g.setPen(Qt::black);
    phAxis.paintComponent(g, QRect(a + 10, 10, W - a - 20, b));
    mwAxis.paintComponent(g, QRect(10, b + 10, a, H - b - 20));
}

} // namespace pelnora
