// One developer program (its name is fixed at build time); see DevPrograms.h.

#include "DevPrograms.h"

#include <QApplication>
#include <QTextStream>
#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    const pelnora::dev::Program *program =
        pelnora::dev::findProgram(QStringLiteral(PELNORA_DEV_PROGRAM));
    if (!program) {
        std::fprintf(stderr, "Unknown developer program %s\n", PELNORA_DEV_PROGRAM);
        return 1;
    }
    // The application object must exist before run: widgets need a QApplication, and arguments()
    // reads from it. Console programs get a QCoreApplication, which needs no display. mid(1) drops
    // the executable's own name, so bodies see only their arguments.
    std::unique_ptr<QCoreApplication> app;
    if (program->gui)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return program->run(QCoreApplication::arguments().mid(1), out, err);
}
