#pragma once
// Where the messages of a parse go: lines for standard output and standard
// error, and message boxes. Without a log they are told at once; a parser
// given a log keeps them there, in their order, for a caller that tells
// them (replay) only once it knows the parse is wanted.

#include <QString>
#include <vector>

namespace pelnora {

class ImportAcceptor;

class MessageLog {
  public:
    // Told at once when log is null, else kept in it.
    static void out(MessageLog *log, const QString &line);
    static void err(MessageLog *log, const QString &line);
    // An error box for the acceptor's component, shown on the GUI thread.
    static void box(MessageLog *log, ImportAcceptor *acceptor, const QString &text,
                    const QString &title);

    // Tells what is kept, in order, as it would have been told at once;
    // the log is empty afterwards.
    void replay();
    // Moves what is kept to the end of log, or tells it when log is null;
    // this log is empty afterwards.
    void moveInto(MessageLog *log);
    bool isEmpty() const { return entries.empty(); }

  private:
    enum class Kind { Out, Err, Box };
    struct Entry {
        Kind kind;
        QString text, title;
        ImportAcceptor *acceptor = nullptr;
    };
    std::vector<Entry> entries;
};

} // namespace pelnora
