#pragma once
// The answer of the web service as its reader takes it in: unpacked as it is
// read, so that the document is never held whole, and checked on the way, so
// that no piece of it can cost more than a bounded amount of memory before
// the reader sees it. A run of text (up to the next markup) may be at most
// maxText bytes, and one piece of markup (a tag with its attributes, a
// comment, a processing instruction, a declaration) at most maxMarkup bytes;
// a CDATA section counts as text. A read fails (gives -1) once the stream
// breaks a rule, is damaged or too large, or once the caller says stop;
// failure() then says why.

#include "service/Gzip.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <functional>

namespace pelnora
{

class AnswerStream : public QIODevice
{
  public:
    struct Limits {
        qsizetype unpacked; // bytes of the whole document
        qsizetype text;     // bytes of one run of text
        qsizetype markup;   // bytes of one piece of markup
    };
    // Called each time another `every` packed bytes or another 16 times as
    // many unpacked bytes have been read; reading stops when it gives false.
    using GoOn = std::function<bool()>;
    static constexpr qsizetype every = 64 * 1024;

    AnswerStream(QByteArrayView packed, const Limits &limits, GoOn goOn = {});

    // Why reading stopped early; empty when it did not.
    QString failure() const { return why; }
    // Whether the whole stream has been read without fault.
    bool complete() const { return why.isEmpty() && inner.complete(); }

    bool isSequential() const override { return true; }
    bool atEnd() const override { return !why.isEmpty() || inner.atEnd(); }

  protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

  private:
    enum class State { Text, Open, Tag, Quoted, Comment, CData, Instruction };

    // Follows the bytes; false (with why set) when one breaks a rule.
    bool scan(const char *data, qsizetype n);
    void enter(State s);
    void inTag(char c);

    gzip::DecompressingDevice inner;
    Limits limits;
    GoOn goOn;
    qsizetype nextPacked;
    qsizetype nextUnpacked;
    qsizetype unpacked = 0;
    QString why;

    State state = State::Text;
    qsizetype length = 0; // bytes of the current run or piece of markup
    QByteArray opening;   // the first bytes after '<', to tell the kind of markup
    char quote = 0;
    char last[2] = {0, 0}; // the two bytes before, to find an end ("-->", "]]>", "?>")
};

} // namespace pelnora
