// The files the program writes outside the project and proteome formats go
// through the atomic writer like every other: synced before they replace
// the old file, which stays when the write fails.
#include "base/AtomicFile.h"
#include "io/EmblParser_old.h"
#include "io/EmblProteinParser.h"
#include "io/ProteinGelSettings.h"
#include "predict/SearchMatrix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace pelnora;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writePlain(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

} // namespace

TEST(AtomicWriters, SettingsMatrixDumpFastaExportAndDnaAreWrittenAtomically)
{
    QTemporaryDir dir;
    const QString embl = dir.filePath("x.embl");
    writePlain(embl, "ID   X; SV 1; linear; genomic DNA; STD; PRO; 9 BP.\n"
                     "FT   CDS             1..9\n"
                     "FT                   /gene=\"abcA\"\n"
                     "FT                   /translation=\"MKV\"\n"
                     "SQ   Sequence 9 BP;\n     atgaaagtg\n//\n");
    EmblParser_old older(embl, nullptr);
    testing::internal::CaptureStdout();
    older.run();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(older.getProteins().size(), 1u);

    const struct {
        const char *what;
        QString file;
        std::function<bool(const QString &)> write; // false or a throw: failed
    } writers[] = {
        {"settings", dir.filePath("pnr.conf"),
         [](const QString &f) { return ProteinGelSettings().writeXML(f); }},
        {"matrix dump", dir.filePath("matrix.txt"),
         [](const QString &f) {
             SearchMatrix(QStringList{"AA", "AK"}, 0).writeMatrix(f);
             return true;
         }},
        {"older FASTA export", dir.filePath("old.fasta"),
         [&older](const QString &f) { return older.writeFasta(f); }},
        {"DNA of an EMBL file", dir.filePath("dna.txt"),
         [&embl](const QString &f) {
             EmblProteinParser(QFileInfo(embl)).extractDNA(f);
             return true;
         }},
    };
    const auto attempt = [](const auto &w) {
        try {
            return w.write(w.file);
        } catch (const std::exception &) {
            return false;
        }
    };
    for (const auto &w : writers) {
        writePlain(w.file, "earlier");
        int syncs = 0;
        AtomicFile::setSyncForTesting([&syncs](int fd) {
            ++syncs;
            return ::fsync(fd);
        });
        const bool written = attempt(w);
        AtomicFile::setSyncForTesting({});
        EXPECT_TRUE(written) << w.what;
        EXPECT_GE(syncs, 1) << w.what;
        EXPECT_NE(readFile(w.file), "earlier") << w.what;

        // A disk that fills up half way keeps the file as it was.
        writePlain(w.file, "earlier");
        {
            ScopedWriteLimit full(4);
            EXPECT_FALSE(attempt(w)) << w.what;
        }
        EXPECT_EQ(readFile(w.file), "earlier") << w.what;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"dna.txt", "matrix.txt", "old.fasta", "pnr.conf", "x.embl"}));
}
