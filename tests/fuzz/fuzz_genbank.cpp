// Fuzzes the GenBank parser over text and file sources.
#include "FuzzSupport.h"

#include "io/GenBankProteinParser.h"

#include <QFileInfo>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::silence();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // fromUtf8 puts replacement characters in place of invalid bytes; the scratch file keeps them
    // as they came, so one input can drive the two runs along different paths.
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    {
        pelnora::GenBankProteinParser p(text, nullptr);
        p.start();
    }
    pelnora::GenBankProteinParser f{QFileInfo(fuzzsupport::asFile(data, size))};
    f.start();
    return 0;
}
