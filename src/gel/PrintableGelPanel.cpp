#include "gel/PrintableGelPanel.h"

#include "base/NumberText.h"
#include "model/CombiList.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <stdexcept>

namespace pelnora
{

const char *const PrintableGelPanel::PAGE_INDEX_ERROR = "page index not valid";

namespace
{

// A font of the sans-serif family whose size is in user units (points on a page).
QFont pageFont(int size, bool bold, bool italic)
{
    // The size is set in pixels so that the painter's transform scales the text with the drawing;
    // a point size would depend on the device's resolution as well. Qt rejects pixel sizes of 0 or
    // less, hence the lower bound.
    QFont f(QStringLiteral("sans-serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(std::max(1, size));
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// Draws text at (x, baseline) in font and returns the x after it.
double drawRun(QPainter &g, double x, double baseline, const QFont &font, const QString &text)
{
    g.setFont(font);
    g.drawText(QPointF(x, baseline), text);
    return x + QFontMetricsF(font).horizontalAdvance(text);
}

} // namespace

PageFormat PageFormat::fromLayout(const QPageLayout &layout)
{
    const QRectF full = layout.fullRect(QPageLayout::Point);
    const QRectF paint = layout.paintRect(QPageLayout::Point);
    PageFormat pf;
    pf.width = full.width();
    pf.height = full.height();
    pf.imageableX = paint.x();
    pf.imageableY = paint.y();
    pf.imageableWidth = paint.width();
    pf.imageableHeight = paint.height();
    return pf;
}

PrintableGelPanel::PrintableGelPanel(simpleMaster *master, QWidget *parent)
    : GelPanel(master, parent)
{
}

PrintableGelPanel::PrintableGelPanel(simpleMaster *master, GelPanelEvents *events, QWidget *parent)
    : GelPanel(master, events, parent)
{
}

PageFormat PrintableGelPanel::getPageFormat(int pageIndex) const
{
    if (pageIndex != 0)
        throw std::out_of_range(PAGE_INDEX_ERROR);
    return PageFormat::letter();
}

PrintableGelPanel *PrintableGelPanel::getPrintable(int pageIndex)
{
    if (pageIndex != 0)
        throw std::out_of_range(PAGE_INDEX_ERROR);
    return this;
}

int PrintableGelPanel::print(QPainter &g, const PageFormat &pf, int pageIndex)
{
    if (pageIndex != 0)
        return NO_SUCH_PAGE;
    pelnora::gel *gl = getGel();
    const QSize screenSize = size();
    const double W = std::max(1, screenSize.width());
    const double H = std::max(1, screenSize.height());

    g.save();
    g.setRenderHint(QPainter::TextAntialiasing, true);
    g.setPen(Qt::black);
    g.translate(pf.imageableX, pf.imageableY);

    // Title, with the organism of the first visible protein when there is one.
    const QString prefix = QStringLiteral("Calculated 2D map of ");
    QString organism;
    simpleMaster *m = getMaster();
    if (CombiList *visible = m ? m->getVisibleProteins() : nullptr) {
        if (!visible->isEmpty() && visible->get(0))
            organism = visible->get(0)->getOrganism();
    }
    int titleSize = 24;
    if (!organism.isEmpty()) {
        while (titleSize > 1 &&
               QFontMetricsF(pageFont(titleSize, false, false)).horizontalAdvance(prefix) +
                       QFontMetricsF(pageFont(titleSize, false, true)).horizontalAdvance(organism) >
                   pf.imageableWidth)
            --titleSize;
    }
    const QFont titleFont = pageFont(titleSize, false, false);
    const double titleHeight = QFontMetricsF(titleFont).height();
    double x = drawRun(g, 0.0, titleHeight, titleFont, prefix);
    if (!organism.isEmpty())
        drawRun(g, x, titleHeight, pageFont(titleSize, false, true), organism);

    const QFont plain = pageFont(12, false, false);
    const QFont bold = pageFont(12, true, false);
    const double line = QFontMetricsF(plain).height();
    const int gw = gl ? gl->width() : 0;
    const int gh = gl ? gl->height() : 0;

    const double y1 = titleHeight + 40.0;
    const int n = gl ? static_cast<int>(gl->getSelectedProteins(0, 0, gw, gh).size()) : 0;
    x = drawRun(g, 0.0, y1, bold, QString::fromStdString(std::to_string(n)));
    drawRun(g, x, y1, plain, QStringLiteral(" proteins on gel"));

    const QString p2 = QStringLiteral("0.00");
    const double y2 = y1 + line + 5.0;
    x = drawRun(g, 0.0, y2, plain, QStringLiteral("pH-range: "));
    if (gl)
        x = drawRun(g, x, y2, bold,
                    numtext::format(gl->getPh(0), p2) + QStringLiteral(" - ") +
                        numtext::format(gl->getPh(gw), p2));
    drawRun(g, x, y2, plain, QStringLiteral(" (pH units)"));

    const double y3 = y2 + line + 5.0;
    x = drawRun(g, 0.0, y3, plain, QStringLiteral("MW-range: "));
    if (gl)
        x = drawRun(g, x, y3, bold,
                    numtext::format(gl->getMass(0) / 1000.0f, p2) + QStringLiteral(" - ") +
                        numtext::format(gl->getMass(gh) / 1000.0f, p2));
    drawRun(g, x, y3, plain, QStringLiteral(" (kDa)"));

    // The panel at s times its screen size, drawn at doubled resolution.
    const double offset = y3 + line + 20.0;
    g.translate(0.0, offset);
    const QFont footer = pageFont(18, false, true);
    const double footerHeight = QFontMetricsF(footer).height();
    const double s = std::min(pf.imageableWidth / W,
                              (pf.imageableHeight - (offset + 2.0 * footerHeight + 5.0)) / H);
    g.scale(0.5, 0.5);
    const int pw = std::max(1, numtext::toInt(2.0 * s * W));
    const int ph = std::max(1, numtext::toInt(2.0 * s * H));
    resize(pw, ph);
    doLayout();
    if (pw < 2.0 * pf.imageableWidth)
        g.translate((2.0 * pf.imageableWidth - pw) / 2.0, 0.0);
    QImage image(pw, ph, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter ip(&image);
        paintGel(ip);
    }
    g.drawImage(QPointF(0.0, 0.0), image);

    const QString credit = QStringLiteral("created by Pelnora");
    const double cx = pw - QFontMetricsF(footer).horizontalAdvance(credit + QStringLiteral(" "));
    drawRun(g, cx, ph + footerHeight + 5.0, footer, credit);
    g.restore();

    // Back to the on-screen layout.
    resize(screenSize);
    doLayout();
    if (gl)
        gl->repaint();
    return PAGE_EXISTS;
}

bool PrintableGelPanel::print(QPrinter &printer)
{
    // The printer's painter starts at the printable area (its margins keep
    // the parts of the paper that the printer cannot reach); the page is
    // drawn in points from the paper's corner, so the origin moves back by
    // the margins and print() moves it onto the printable area again.
    QPainter g;
    if (!g.begin(&printer))
        return false;
    const PageFormat pf = PageFormat::fromLayout(printer.pageLayout());
    // Device dots per point: 600 dpi gives 8.33.
    const double k = printer.resolution() / 72.0;
    g.scale(k, k);
    if (!printer.fullPage())
        g.translate(-pf.imageableX, -pf.imageableY);
    for (int i = 0; i < getNumberOfPages(); ++i) {
        // The painter's begin already opened the first page, so a new one is started only between
        // pages.
        if (i > 0)
            printer.newPage();
        if (print(g, pf, i) != PAGE_EXISTS)
            break;
    }
    return g.end();
}

} // namespace pelnora
