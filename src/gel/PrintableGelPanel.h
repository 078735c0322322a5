#pragma once
// The gel panel the main window creates: a GelPanel that prints itself as one
// page with a caption (title with the organism, protein count, pH and MW
// ranges) and the footer "created by Pelnora".

#include "gel/GelPanel.h"

#include <QString>

class QPageLayout;
class QPainter;
class QPrinter;

namespace pelnora
{

// A page and its printable area, in points (1/72 inch).
struct PageFormat {
    double width = 612.0;
    double height = 792.0;
    double imageableX = 72.0;
    double imageableY = 72.0;
    double imageableWidth = 468.0;
    double imageableHeight = 648.0;

    // Portrait US letter with one-inch margins.
    static PageFormat letter() { return PageFormat(); }
    // The page and printable area of a printer's page layout.
    static PageFormat fromLayout(const QPageLayout &layout);
    bool operator==(const PageFormat &) const = default;
};

class PrintableGelPanel : public GelPanel
{
    Q_OBJECT

  public:
    // Results of print().
    static constexpr int PAGE_EXISTS = 0;
    static constexpr int NO_SUCH_PAGE = 1;
    // Text of the failure of a page index other than 0.
    static const char *const PAGE_INDEX_ERROR;

    explicit PrintableGelPanel(simpleMaster *master, QWidget *parent = nullptr);
    PrintableGelPanel(simpleMaster *master, GelPanelEvents *events, QWidget *parent = nullptr);

    void setPageFormat(const PageFormat &pf) { pageFormat = pf; }
    PageFormat getPageFormat() const { return pageFormat; }
    // Page 0: portrait US letter, printable area (72, 72) 468 x 648. Any
    // other index throws std::out_of_range("page index not valid").
    PageFormat getPageFormat(int pageIndex) const;
    // This panel for page 0; any other index throws std::out_of_range.
    PrintableGelPanel *getPrintable(int pageIndex);
    int getNumberOfPages() const { return 1; }

    // Prints page pageIndex into g, whose units are points with the origin
    // at the paper's top-left corner. PAGE_EXISTS for page 0, NO_SUCH_PAGE
    // for any other page.
    virtual int print(QPainter &g, const PageFormat &pf, int pageIndex);
    // Prints every page onto printer (its own page layout); false when the
    // printer cannot be painted on.
    bool print(QPrinter &printer);

  private:
    PageFormat pageFormat;
};

} // namespace pelnora
