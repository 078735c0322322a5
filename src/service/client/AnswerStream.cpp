#include "service/client/AnswerStream.h"

namespace pelnora
{

namespace
{

const QByteArray commentOpening = QByteArrayLiteral("!--");
const QByteArray cdataOpening = QByteArrayLiteral("![CDATA[");

} // namespace

AnswerStream::AnswerStream(QByteArrayView packed, const Limits &l, GoOn g)
    : inner(packed, l.unpacked), limits(l), goOn(std::move(g)), nextPacked(every),
      nextUnpacked(every * 16)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 AnswerStream::readData(char *data, qint64 maxSize)
{
    if (!why.isEmpty())
        return -1;
    const qint64 n = inner.read(data, maxSize);
    if (n < 0) {
        why = inner.status() == gzip::Status::TooLarge
                  ? QStringLiteral("the answer is too large")
                  : QStringLiteral("the answer is not a complete gzip stream");
        return -1;
    }
    if (!scan(data, static_cast<qsizetype>(n)))
        return -1;
    unpacked += n;
    if (goOn && (inner.consumed() >= nextPacked || unpacked >= nextUnpacked)) {
        nextPacked = inner.consumed() + every;
        nextUnpacked = unpacked + every * 16;
        if (!goOn()) {
            why = QStringLiteral("cancelled");
            return -1;
        }
    }
    return n;
}

void AnswerStream::enter(State s)
{
    state = s;
    length = 0;
    last[0] = last[1] = 0;
}

// One character inside a tag: its end, or the start of a quoted value.
void AnswerStream::inTag(char c)
{
    if (c == '>') {
        enter(State::Text);
    } else if (c == '"' || c == '\'') {
        state = State::Quoted;
        quote = c;
    }
}

bool AnswerStream::scan(const char *data, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data[i];
        ++length;
        switch (state) {
        case State::Text:
            if (c == '<') {
                enter(State::Open);
                opening.clear();
                length = 1;
            }
            break;
        case State::Open:
            opening += c;
            if (opening == commentOpening) {
                enter(State::Comment);
                length = opening.size() + 1;
            } else if (opening == cdataOpening) {
                enter(State::CData);
            } else if (opening.front() == '?') {
                enter(State::Instruction);
                length = 2;
            } else if (commentOpening.startsWith(opening) || cdataOpening.startsWith(opening)) {
                // not told apart yet
            } else if (opening.front() == '!') {
                why = QStringLiteral("document type declarations are not accepted");
                return false;
            } else {
                state = State::Tag;
                inTag(c);
            }
            break;
        case State::Tag:
            inTag(c);
            break;
        case State::Quoted:
            if (c == quote)
                state = State::Tag;
            break;
        case State::Comment:
            if (c == '>' && last[0] == '-' && last[1] == '-')
                enter(State::Text);
            break;
        case State::CData:
            if (c == '>' && last[0] == ']' && last[1] == ']')
                enter(State::Text);
            break;
        case State::Instruction:
            if (c == '>' && last[1] == '?')
                enter(State::Text);
            break;
        }
        last[0] = last[1];
        last[1] = c;
        const bool text = state == State::Text || state == State::CData;
        if (length > (text ? limits.text : limits.markup)) {
            why = text ? QStringLiteral("a text of more than %1 bytes").arg(limits.text)
                       : QStringLiteral("markup of more than %1 bytes").arg(limits.markup);
            return false;
        }
    }
    return true;
}

} // namespace pelnora
