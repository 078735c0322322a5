#include "io/MessageLog.h"

#include "base/Console.h"
#include "base/GuiThread.h"
#include "base/Prompter.h"
#include "model/ImportAcceptor.h"

#include <iterator>

namespace pelnora {

namespace {

void showBox(ImportAcceptor *acceptor, const QString &text, const QString &title)
{
    onGuiThread([acceptor, text, title] {
        Prompter::instance().message(acceptor ? acceptor->getComponent() : nullptr, text, title,
                                     Prompter::Icon::Error);
    });
}

} // namespace

void MessageLog::out(MessageLog *log, const QString &line)
{
    if (log)
        log->entries.push_back({Kind::Out, line, QString()});
    else
        console::out(line);
}

void MessageLog::err(MessageLog *log, const QString &line)
{
    if (log)
        log->entries.push_back({Kind::Err, line, QString()});
    else
        console::err(line);
}

void MessageLog::box(MessageLog *log, ImportAcceptor *acceptor, const QString &text,
                     const QString &title)
{
    if (log)
        log->entries.push_back({Kind::Box, text, title, acceptor});
    else
        showBox(acceptor, text, title);
}

void MessageLog::moveInto(MessageLog *log)
{
    if (!log) {
        replay();
        return;
    }
    log->entries.insert(log->entries.end(), std::make_move_iterator(entries.begin()),
                        std::make_move_iterator(entries.end()));
    entries.clear();
}

void MessageLog::replay()
{
    const std::vector<Entry> kept = std::move(entries);
    entries.clear();
    for (const Entry &e : kept) {
        switch (e.kind) {
        case Kind::Out:
            console::out(e.text);
            break;
        case Kind::Err:
            console::err(e.text);
            break;
        case Kind::Box:
            showBox(e.acceptor, e.text, e.title);
            break;
        }
    }
}

} // namespace pelnora
