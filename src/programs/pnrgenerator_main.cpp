// PNRgenerator: writes per-organism proteome files from a folder of EMBL and
// FASTA files (see PNRExport::main for the arguments).

#include "base/GuiThread.h"
#include "io/ProteomeFile.h"
#include "programs/ProteomeGenerator.h"

#include <QCoreApplication>
#include <QStringList>

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char **argv)
{
#ifdef __GLIBC__
    // The records are made on every core, and the allocator gives each
    // thread a heap of its own. Such a heap is made usable a page at a time
    // as it fills, and each step holds the address-space lock that page
    // faults on every other core wait for. With this padding a new heap is
    // usable whole (64 MB, reserved address space: only what is used takes
    // memory).
    mallopt(M_TOP_PAD, 64 << 20);
#endif
    QCoreApplication app(argc, argv);
    pelnora::setGuiEventLoop(false); // the application's loop never runs
    const QStringList args = QCoreApplication::arguments().mid(1);
    pelnora::generator::keepRecordsToExit(true);
    pelnora::generator::StdConsole console;
    return pelnora::PNRExport::main(args, console);
}
