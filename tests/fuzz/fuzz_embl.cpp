// Fuzzes the EMBL parser over text and file sources (with DNA cutting).
#include "FuzzSupport.h"

#include "io/EmblProteinParser.h"
#include "model/extProtein.h"

#include <QFileInfo>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::silence();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Invalid UTF-8 decodes to replacement characters here, while the file run below gets the
    // bytes unchanged, so the two runs can read different input.
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    {
        pelnora::EmblProteinParser p(text, nullptr);
        p.start();
    }
    pelnora::EmblProteinParser f{QFileInfo(fuzzsupport::asFile(data, size))};
    f.start();
    // The cast is unchecked and relies on this parser's list holding extProtein objects.
    for (const auto &prot : f.getList())
        (void)static_cast<pelnora::extProtein &>(*prot).getDNASequence().size();
    return 0;
}
