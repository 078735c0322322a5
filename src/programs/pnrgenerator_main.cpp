// PNRgenerator: writes per-organism proteome files from a folder of EMBL and
// FASTA files (see PNRExport::main for the arguments).

#include "base/GuiThread.h"
#include "io/ProteomeFile.h"
#include "programs/HeapPadding.h"
#include "programs/ProteomeGenerator.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char **argv)
{
    pelnora::padThreadHeaps();
    QCoreApplication app(argc, argv);
    pelnora::setGuiEventLoop(false); // the application's loop never runs
    const QStringList args = QCoreApplication::arguments().mid(1);
    pelnora::generator::keepRecordsToExit(true);
    pelnora::generator::StdConsole console;
    return pelnora::PNRExport::main(args, console);
}
