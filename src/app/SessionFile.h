#pragma once
// The main window's settings file "pnr.conf" in the working folder: the last
// folder opened from, the last file saved to, the look and feel and the gel
// settings. Read at start, written at the end; failures are printed and the
// program goes on.

#include <QString>
#include <functional>

namespace pelnora
{

class GelSetting;

class SessionFile
{
  public:
    // What reading hands back, step by step.
    struct Readers {
        std::function<void(const QString &rcin, const QString &rcout)> folders;
        // The stored look and feel was installed.
        std::function<void()> styleChanged;
        // The stored gel settings, with membrane and signal colouring off.
        std::function<void(const GelSetting &)> gel;
    };

    // Reads the file and hands its parts on in order. An unreadable file
    // hands nothing on; a step that fails ends the steps after it.
    static void read(const Readers &readers);
    // Writes the file with the look and feel now installed.
    static void write(const QString &rcin, const QString &rcout, const GelSetting &gel);
    // Deletes the sequence disk cache of the proteins, when one is installed.
    static void dropSequenceCache();
};

} // namespace pelnora
