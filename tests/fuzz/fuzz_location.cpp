// Fuzzes the feature-location reader and the line reader.
#include "FuzzSupport.h"

#include "io/FeatureLocation.h"
#include "io/LineReader.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const pelnora::FeatureLocation a = pelnora::readLocation(text);
    const pelnora::FeatureLocation b = pelnora::readLocationInTextOrder(text, true);
    if (a.parts != b.parts || a.areas.size() != b.areas.size())
        __builtin_trap(); // both readings see the same parts
    (void)pelnora::startsWithLocation(text);
    pelnora::LineReader reader(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    std::string_view line;
    size_t total = 0;
    while (reader.readLine(line))
        total += line.size() + 1;
    if (total > size + 1)
        __builtin_trap(); // lines never hold more than the input
    return 0;
}
