// EMBL2Kavodra: renders the virtual 2D gel of an EMBL genome into a PNG and a
// project file (see EMBL2Kavodra::main for the arguments). Needs no display.

#include "base/GuiThread.h"
#include "programs/EMBL2Kavodra.h"
#include "programs/HeapPadding.h"

#include <QGuiApplication>
#include <QStringList>

int main(int argc, char **argv)
{
    pelnora::padThreadHeaps();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    pelnora::setGuiEventLoop(false); // the application's loop never runs
    pelnora::EMBL2Kavodra::keepToExit(true);
    return pelnora::EMBL2Kavodra::main(QCoreApplication::arguments().mid(1));
}
