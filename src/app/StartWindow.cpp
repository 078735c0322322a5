/*
 * Builds a frameless top-level window around one picture and takes it from display to deferred
 * deletion. Both constructors end in jbInit, which nests two bordered frames and the picture
 * label; run then takes the window's size from the same pixmap. A null pixmap is handled along the
 * way: the borders get width 0 and run asks for an empty window.
 */
#include "app/StartWindow.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace pelnora {

StartWindow::StartWindow(const QString &icon, bool waiting)
    : StartWindow(QPixmap(icon), waiting)
{
}

StartWindow::StartWindow(const QPixmap &icon, bool waiting)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), image(icon), waiting(waiting)
{
    timeout = true;
    jbInit();
    if (waiting)
        setCursor(Qt::WaitCursor);
}

StartWindow::~StartWindow() = default;

// Needs image to be set already, because it decides the border widths and whether the label gets a
// pixmap.
void StartWindow::jbInit()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Two borders around the picture panel: a raised outer frame and a thin
    // line inside it.
    auto *frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(image.isNull() ? 0 : 2);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    contentPane = new QFrame(frame);
    static_cast<QFrame *>(contentPane)->setFrameStyle(QFrame::Box | QFrame::Plain);
    static_cast<QFrame *>(contentPane)->setLineWidth(image.isNull() ? 0 : 1);
    layout = new QVBoxLayout(contentPane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    imageLabel = new QLabel(contentPane);
    imageLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // The window takes the picture's size; the borders draw over its edge.
    imageLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    if (!image.isNull())
        imageLabel->setPixmap(image);
    layout->addWidget(imageLabel, 1);
    frameLayout->addWidget(contentPane);
    outer->addWidget(frame);
}

void StartWindow::addSouth(QWidget *w)
{
    // contentPane becomes the owner of w. With stretch 0 against the picture's 1, w keeps its own
    // height and the picture gives up the space.
    w->setParent(contentPane);
    layout->addWidget(w, 0);
}

void StartWindow::run()
{
    if (image.isNull()) {
        // Nothing to show: an empty window without size.
        setMinimumSize(0, 0);
        resize(0, 0);
    } else {
        resize(image.width(), image.height());
    }
    // center works from the current width and height, so the move has to follow the resize.
    move(center());
    setVisible(true);
}

QPoint StartWindow::center() const
{
    QScreen *s = QGuiApplication::primaryScreen();
    const QSize screen = s ? s->size() : QSize(0, 0);
    // A 400 x 300 window on a 1920 x 1080 screen goes to (960 - 200, 540 - 150) = (760, 390).
    return QPoint(screen.width() / 2 - width() / 2, screen.height() / 2 - height() / 2);
}

void StartWindow::closeWindow()
{
    setVisible(false);
    // Deletion waits for the event loop, so the window must have been made with new.
    deleteLater();
}

} // namespace pelnora
