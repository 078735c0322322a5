#include "expgel/ExportDialog.h"

#include "base/NumberText.h"
#include "base/Prompter.h"
#include "expgel/expGelPanel.h"
#include "render/AxisScale.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>

namespace pelnora
{

namespace
{

QFont axisBaseFont()
{
    return QFont(QStringLiteral("SansSerif"), ExportDialog::AXIS_FONT_SIZE);
}

// Paints the view's picture into target of the canvas.
void paintViewInto(QPainter &g, expGelPanel &view, const QRect &target)
{
    // Save and restore keep the clip and the shifted origin from affecting the axes painted later.
    // The clip is set before the shift because target is in canvas coordinates.
    g.save();
    g.setClipRect(target);
    g.translate(target.topLeft());
    g.setRenderHint(QPainter::Antialiasing, true);
    view.paintView(g, target.size());
    g.restore();
}

} // namespace

ExportDialog::ExportDialog(QWidget *owner, const QString &title, bool modal, expGelPanel *panel)
    : ImageExportForm(owner, title, modal), gel_panel(panel)
{
    adjustSize();
    if (gel_panel) {
        gel_x->setText(numtext::format(gel_panel->width(), QStringLiteral("0")));
        gel_y->setText(numtext::format(gel_panel->height(), QStringLiteral("0")));
    }
}

void ExportDialog::setpH(float a, float b)
{
    ph1 = a;
    ph2 = b;
}

void ExportDialog::setMW(float a, float b)
{
    mw1 = a;
    mw2 = b;
}

void ExportDialog::FileChooser_Button_actionPerformed()
{
    const QString chosen = Prompter::instance().file(this, QStringLiteral("Save"), QDir::homePath(),
                                                     {}, Prompter::FileMode::Save);
    // An empty result leaves the output path as it was.
    if (chosen.isEmpty())
        return;
    path->setText(withoutExtension(chosen));
}

// For a 400 x 300 view with phHeight 30 and mwWidth 50 the canvas is 470 x 350, the frame starts
// at (60, 40) and the view at (61, 41). The frame is one larger than the view each way because
// drawRect() puts its far lines at x + width and y + height: 60 + 401 = 461, just past the view's
// last column 460.
ExportDialog::AxisLayout ExportDialog::axisLayout(int width, int height, int phHeight, int mwWidth)
{
    AxisLayout l;
    l.canvas = QSize(width + mwWidth + 2 * MARGIN, height + phHeight + 2 * MARGIN);
    l.frame = QRect(mwWidth + MARGIN, phHeight + MARGIN, width + 1, height + 1);
    l.view = QRect(mwWidth + MARGIN + 1, phHeight + MARGIN + 1, width, height);
    l.phAxis = QRect(mwWidth + MARGIN, MARGIN, width, phHeight);
    l.mwAxis = QRect(MARGIN, phHeight + MARGIN, mwWidth, height);
    return l;
}

// The error pointer must not be null, since failures write through it.
QImage ExportDialog::render(QString *error) const
{
    if (!gel_panel) {
        *error = QStringLiteral("there is no gel view to export");
        return QImage();
    }
    if (!draw_axis->isChecked()) {
        QImage canvas = makeCanvas(resX, resY, error);
        if (canvas.isNull())
            return canvas;
        QPainter g(&canvas);
        paintViewInto(g, *gel_panel, QRect(0, 0, resX, resY));
        return canvas;
    }
    if (!checkImageSize(resX, resY, error))
        return QImage();
    // The axes, measured on a picture of the export's resolution.
    const QFont font = axisBaseFont();
    AxisScale phAxis;
    phAxis.setOrientation(AxisScale::HORIZONTAL);
    phAxis.setLogarithmic(false);
    phAxis.setBaseFont(font);
    phAxis.setTickFontSize(AXIS_FONT_SIZE);
    AxisScale mwAxis;
    mwAxis.setBaseFont(font);
    mwAxis.setTickFontSize(AXIS_FONT_SIZE);
    // One pixel is enough: the image only supplies the resolution for the font metrics, which have
    // to be known before the real canvas can be sized.
    QImage probe = makeCanvas(1, 1, error);
    if (probe.isNull())
        return probe;
    const int h1 =
        phAxis.preferredSize(AxisMetrics::of(phAxis.axisFont(), &probe), QSize()).height();
    const int w2 =
        mwAxis.preferredSize(AxisMetrics::of(mwAxis.axisFont(), &probe), QSize()).width();
    // The canvas is checked in 64 bits before any int layout is made.
    const std::int64_t cw = std::int64_t(resX) + w2 + 2 * MARGIN;
    const std::int64_t ch = std::int64_t(resY) + h1 + 2 * MARGIN;
    QImage canvas = makeCanvas(cw, ch, error);
    if (canvas.isNull())
        return canvas;
    const AxisLayout l = axisLayout(resX, resY, h1, w2);
    // The view does not cover the margins and the axis strips, so they need a background.
    canvas.fill(Qt::white);
    QPainter g(&canvas);
    g.setFont(font);
    // Width 0 is a cosmetic pen, one pixel wide under any transform.
    g.setPen(QPen(Qt::black, 0));
    g.setBrush(Qt::NoBrush);
    g.drawRect(l.frame.x(), l.frame.y(), l.frame.width(), l.frame.height());
    phAxis.autoTick(ph1, ph2);
    // The top edge comes first and daltons become kDa: the defaults 200000 and 2000 give an axis
    // from 200 down to 2.
    mwAxis.autoTick(mw2 / 1000.0f, mw1 / 1000.0f);
    paintViewInto(g, *gel_panel, l.view);
    g.setPen(QPen(Qt::black, 0));
    phAxis.paintComponent(g, l.phAxis);
    mwAxis.paintComponent(g, l.mwAxis);
    return canvas;
}

void ExportDialog::Export_Button_actionPerformed()
{
    // The dialog closes only on success; otherwise it stays open with its settings for another
    // try.
    if (exportPicture(Overwrite::AllButNo, [this](QString *error) { return render(error); }))
        accept();
}

void ExportDialog::Cancel_Button_actionPerformed()
{
    reject();
}

} // namespace pelnora
