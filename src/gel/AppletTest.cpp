#include "gel/AppletTest.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QVBoxLayout>

namespace pelnora::applet {

test::test(QWidget *parent) : QWidget(parent) {}

QString test::getParameter(const QString &key, const QString &def) const
{
    // The key serves as the name of an environment variable; if that is unset, def is returned.
    if (!isStandalone || key.isEmpty())
        return def;
    return qEnvironmentVariable(key.toLocal8Bit().constData(), def);
}

QWidget *test::main()
{
    auto *frame = new testFrame;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowTitle(QStringLiteral("Applet-Bereich"));
    auto *applet = new test(frame);
    applet->isStandalone = true;
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(applet);
    frame->resize(400, 300);
    frame->show();
    return frame;
}

testFrame::testFrame(std::function<void()> end, QWidget *parent)
    : QWidget(parent), end(std::move(end))
{
}

void testFrame::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // main passes no end, so closing its frame quits the application; a given function replaces
    // the quit.
    if (end)
        end();
    else
        QCoreApplication::quit();
}

} // namespace pelnora::applet
