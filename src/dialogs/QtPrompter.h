#pragma once
// The desktop program's prompter: real modal boxes, always shown on the GUI
// thread (a worker's call waits there until the box is closed). A box shows
// its text as plain text - names and messages from files and the network are
// never read as markup - unless it is one of the program's own formatted
// texts, which begin with "<html>".

#include "base/Prompter.h"

namespace pelnora {

class QtPrompter : public Prompter {
  public:
    // The filter that the file boxes add after the caller's own filters.
    static const QString &allFilesFilter();

    void message(QObject *parent, const QString &text, const QString &title, Icon icon) override;
    Answer question(QObject *parent, const QString &text, const QString &title, Buttons buttons,
                    Icon icon) override;
    bool input(QObject *parent, const QString &text, const QString &title,
               const QString &initial, QString *result) override;
    std::optional<Rgba> chooseColor(QObject *parent, const QString &title,
                                    const std::optional<Rgba> &initial) override;
    QString file(QObject *parent, const QString &title, const QString &folder,
                 const QStringList &filters, FileMode mode) override;
};

} // namespace pelnora
