// Fuzzes the project reader: the main entry and the landmark entry are read
// from arbitrary bytes; anything but a clean error or a snapshot is a fault.
#include "io/ProjectFile.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        pelnora::PNRSave save;
        pelnora::projectformat::decodeMain(bytes, save);
        // What was read must be usable: every group resolves.
        for (const auto &g : save.getGroups())
            (void)g.getProteins(save.getAllProteins());
        (void)save.getProteinsOnGel().getProteins(save.getAllProteins());
    } catch (const std::exception &) {
    }
    try {
        (void)pelnora::projectformat::decodeSpots(bytes);
    } catch (const std::exception &) {
    }
    return 0;
}
