// The desktop program. Command-line arguments are ignored.

#include "app/PNRStarter.h"
#include "base/Prompter.h"
#include "dialogs/QtPrompter.h"

#include <QApplication>
#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    pelnora::Prompter::setInstance(std::make_unique<pelnora::QtPrompter>());
    pelnora::PNRStarter::main(argc, argv);
    return app.exec();
}
