#pragma once
// The developer programs: small entry points beside the product that try
// one class on its own. Each is built as build/dev/<name>; none is reached
// from the desktop program or the command-line programs.
//
// The console programs write to out and err and return their exit status.
// The window programs show their window and run the event loop.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QTextStream;

namespace pelnora::dev
{

using Body = std::function<int(const QStringList &args, QTextStream &out, QTextStream &err)>;

struct Program {
    QString name;
    // Whether it shows windows (and needs a display).
    bool gui = false;
    Body run;
};

// Every developer program.
const std::vector<Program> &programs();
// The program of that name, or null.
const Program *findProgram(const QString &name);

// The console programs (see programs.cpp for what each prints).
int emblProteinParserMain(const QStringList &args, QTextStream &out, QTextStream &err);
int genBankProteinParserMain(const QStringList &args, QTextStream &out, QTextStream &err);
int abstractGenBankParserMain(const QStringList &args, QTextStream &out, QTextStream &err);
int proteinGelSettingsMain(const QStringList &args, QTextStream &out, QTextStream &err);
int diskCacheMain(const QStringList &args, QTextStream &out, QTextStream &err);
int emblParserOldMain(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace pelnora::dev
