// The desktop program. It has no command-line options: the arguments are
// ignored, and not even the toolkit gets to read them.

#include "app/PNRStarter.h"
#include "base/Prompter.h"
#include "dialogs/QtPrompter.h"

#include <QApplication>
#include <memory>

int main(int argc, char **argv)
{
    static char programName[] = "pelnora";
    static int toolkitArgc = 1;
    static char *toolkitArgv[] = {argc > 0 && argv[0] ? argv[0] : programName, nullptr};
    QApplication app(toolkitArgc, toolkitArgv);
    pelnora::Prompter::setInstance(std::make_unique<pelnora::QtPrompter>());
    pelnora::PNRStarter::main(argc, argv);
    return app.exec();
}
