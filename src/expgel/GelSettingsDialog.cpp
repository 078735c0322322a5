/*
 * Builds a small dialog whose slider and colour button write straight into the gel overlay. Each
 * handler changes the overlay, repaints it and then updates the owner window. Overlay and owner
 * are held as QPointers, so they read as null once destroyed, and the handlers test for that.
 * Without an overlay the widgets still work but have nothing to change.
 */
#include "expgel/GelSettingsDialog.h"

#include "base/Prompter.h"
#include "dialogs/LabeledSlider.h"
#include "gel/gel.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace pelnora
{

GelSettingsDialog::GelSettingsDialog(gel *g, QWidget *owner) : QDialog(owner), overlay(g), c(owner)
{
    setWindowTitle(QStringLiteral("Settings"));
    setModal(false);
    jbInit();
    // Needs the widgets, so it follows jbInit(); the swatch gets its first colour here.
    if (overlay) {
        setSwatch(overlay->getSpotColor());
        sl_spotsize->setValue(overlay->getSpotSize());
    }
}

GelSettingsDialog::GelSettingsDialog() : QDialog(nullptr)
{
    setWindowTitle(QStringLiteral("Settings"));
    jbInit();
}

GelSettingsDialog::~GelSettingsDialog() = default;

// The dialog is a child of the frame, so releasing the returned pointer deletes both. The caller
// has to keep it for as long as the windows should stay.
std::unique_ptr<QWidget> GelSettingsDialog::main()
{
    auto frame = std::make_unique<QWidget>();
    frame->resize(300, 200);
    frame->show();
    auto *d = new GelSettingsDialog(nullptr, frame.get());
    d->adjustSize();
    d->show();
    return frame;
}

void GelSettingsDialog::jbInit()
{
    auto *layout = new QVBoxLayout(this);
    auto *settings = new QGroupBox(QStringLiteral("Settings"), this);
    auto *sl = new QVBoxLayout(settings);

    auto *size = new QGroupBox(QStringLiteral("Spot Size"), settings);
    auto *sizeLayout = new QHBoxLayout(size);
    // Reads overlay, which the constructor has set by now. The start value is given before
    // valueChanged is connected below, so it does not reach the handler.
    sl_spotsize = new LabeledSlider(0, 100, overlay ? overlay->getSpotSize() : 0, size);
    sl_spotsize->setMajorTickSpacing(10);
    sl_spotsize->setPaintTicks(true);
    sl_spotsize->setPaintLabels(true);
    sl_spotsize->setToolTip(QStringLiteral("Spot Size"));
    sizeLayout->addWidget(sl_spotsize);
    sl->addWidget(size);

    auto *color = new QGroupBox(QStringLiteral("Spot Color"), settings);
    auto *colorLayout = new QHBoxLayout(color);
    l_color = new QFrame(color);
    l_color->setFrameShape(QFrame::Box);
    l_color->setMinimumSize(40, 20);
    // Without this the frame would not paint the palette colour that setSwatch() assigns.
    l_color->setAutoFillBackground(true);
    b_spotcolor = new QPushButton(QStringLiteral("..."), color);
    // Dialog buttons are auto-default otherwise, and Enter could then press one of them.
    b_spotcolor->setAutoDefault(false);
    colorLayout->addWidget(l_color, 1);
    colorLayout->addWidget(b_spotcolor);
    sl->addWidget(color);
    layout->addWidget(settings);

    b_close = new QPushButton(QStringLiteral("Close"), this);
    b_close->setAutoDefault(false);
    layout->addWidget(b_close, 0, Qt::AlignHCenter);

    connect(sl_spotsize, &LabeledSlider::valueChanged, this,
            [this](int v) { sl_spotsize_stateChanged(v); });
    connect(b_spotcolor, &QPushButton::clicked, this, [this] { b_spotcolor_actionPerformed(); });
    connect(b_close, &QPushButton::clicked, this, [this] { b_close_actionPerformed(); });
}

// Only changes the colour shown in the dialog; the overlay's own colour is set separately by
// b_spotcolor_actionPerformed().
void GelSettingsDialog::setSwatch(const QColor &color)
{
    QPalette pal = l_color->palette();
    pal.setColor(QPalette::Window, color);
    l_color->setPalette(pal);
}

void GelSettingsDialog::repaintOwner()
{
    // update() only schedules a paint, so several quick slider steps can be merged into one
    // repaint of the owner.
    if (c)
        c->update();
}

void GelSettingsDialog::sl_spotsize_stateChanged(int value)
{
    if (!overlay)
        return;
    overlay->setSpotSize(value);
    overlay->repaint();
    repaintOwner();
}

void GelSettingsDialog::b_spotcolor_actionPerformed()
{
    QColor start = b_spotcolor->palette().color(QPalette::Button);
    if (!start.isValid())
        start = QColor(Qt::white);
    const QColor chosen = Prompter::instance().color(this, QStringLiteral("Spot color"), start);
    // An invalid colour means nothing was chosen, so swatch and overlay stay as they are.
    if (!chosen.isValid())
        return;
    setSwatch(chosen);
    // The swatch has already changed at this point, so it shows the choice even when there is no
    // overlay.
    if (overlay) {
        overlay->setSpotColor(chosen);
        overlay->repaint();
    }
    repaintOwner();
}

void GelSettingsDialog::b_close_actionPerformed()
{
    // Hiding keeps the dialog and its widgets, so the slider and swatch are unchanged when it is
    // shown again.
    hide();
}

} // namespace pelnora
