#pragma once
// The virtual 2D gel component: every visible protein as a spot at x = pI and
// y = ln(MW) through the exchangeable position mapping, coloured and sized by
// the active colour and size modes, with names, marks around the marked
// proteins, tool tips, rectangle hit tests and the rubber band of the zoom
// and select modes.
//
// The spot layer is drawn by GelPainter into a cached premultiplied image; it
// is redrawn only when repaint() says something changed or the size, ranges,
// mapping or looks differ from the cached ones. Marks, the rubber band and
// the border are painted over the cached layer.

#include "render/GelPainter.h"
#include "render/GelRange.h"
#include "gel/scale.h"
#include "model/ColorMap.h"
#include "model/CombiList.h"
#include "model/GelSetting.h"
#include "model/Masters.h"
#include "model/Protein.h"
#include "model/ProteinGroup.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace pelnora
{

class gel : public QWidget, public GelRange
{
    Q_OBJECT

  public:
    static constexpr std::int16_t LINEAR = GelLook::LINEAR;
    static constexpr std::int16_t SQUARE = GelLook::SQUARE;
    static constexpr std::int16_t EXPONENTIAL = GelLook::EXPONENTIAL;
    // Placeholder text of the registered tool tip; the shown text comes from getToolTipText.
    static const QString TOOLTIP_PLACEHOLDER;

    // A gel over the master's visible proteins that keeps the two axes in
    // step (scale1 the MW axis, scale2 the pH axis) and shows tool tips.
    gel(simpleMaster *master, scale *scale1, scale *scale2, QWidget *parent = nullptr);
    // The same without axes and tool tip (off-screen and overlay use).
    explicit gel(simpleMaster *master, QWidget *parent = nullptr);
    // Defaults only: no master, no calculator.
    gel();
    ~gel() override;

    // The component's size.
    QSize getGelSize() const override { return size(); }
    // pH at a pixel column; a calculator that has not seen the component's
    // current size is updated first.
    float getPh(int x) override;
    void repaintGel() override { repaint(); }

    // Something changed: the spot layer is redrawn at the next paint, the
    // rubber band goes, and the axes follow the current ranges.
    void repaint();
    // Paints the component (cached spot layer, marks, band, border) into g.
    void paintComponent(QPainter &g);
    // Paints all spots, names and marks of the plot list into g, in g's
    // coordinates (no background).
    virtual void paintGel(QPainter &g);
    // The tool tip at a mouse position (HTML, names escaped).
    virtual QString getToolTipText(const QPoint &pos);

    // Range setters of the range state, plus the persisted setting.
    using GelRange::setGel;
    // Applies a persisted setting (ranges, size, colours, map, modes), then repaints.
    virtual void setGel(const GelSetting &s);
    // The current state as a persisted setting.
    virtual GelSetting getSettings() const;
    // The gel's alternative standard setting (pH 3 to 14, "rg", 600 x 400).
    static GelSetting getDefaultGelSetting();

    // Proteins of the plot list whose plotted pI and MW lie in the rectangle
    // of the two pixel corners (bounds inclusive), in plot-list order.
    virtual std::vector<ProteinPtr> getSelectedProteins(int x1, int y1, int x2, int y2);
    // Proteins whose spot centre (mapping only, no correction) lies within
    // radius pixels of point.
    virtual std::vector<ProteinPtr> getSelectedProteins(const QPoint &point, int radius);

    // Marks the proteins of list (clearing the old marks) and repaints.
    virtual void setMarkedProteins(const std::vector<ProteinPtr> &list);
    const std::vector<ProteinPtr> &getMarkedProteins() const { return markedProts; }

    // The rubber band from (x1, y1) to (x2, y2), with its labels and, when
    // withCount, the number of spots inside. Only a band drawn to the right
    // and downwards shows; any other clears the band.
    void drawRect(int x1, int y1, int x2, int y2, bool withCount);
    virtual void drawRect(int x1, int y1, int x2, int y2);
    virtual void drawRect(const QRect &rectangle, bool flag);
    bool hasRubberBand() const { return bandVisible; }
    QRect getRubberBand() const { return band; }

    // Colour modes; the first true one of membrane, signal, CAI wins.
    virtual void colorMembrane(bool on);
    virtual void colorSignal(bool on);
    virtual void colorCAI(bool on);
    bool isColorMembrane() const { return look.colorMembrane; }
    bool isColorSignal() const { return look.colorSignal; }
    bool isColorCAI() const { return look.colorCodonUsage; }

    virtual float getSignalVisualisationFactor(const QString &key, const Protein &p) const;
    virtual float getSignalVisualisationFactor(const Protein &p) const;

    // Plain accessors; none repaints.
    virtual void setSpotSizeVisualisationMethod(std::int16_t method, std::int16_t basesize);
    virtual std::int16_t getSpotSizeVisualisationMethod() const { return look.sizemethod; }
    virtual std::int16_t getSpotSizeVisualisationBaseSize() const { return look.basesize; }
    virtual void setSpotSize(int n);
    virtual int getSpotSize() const { return look.spot_size; }
    virtual void setSpotColor(const QColor &c);
    virtual QColor getSpotColor() const { return look.spot_color; }
    QColor getSpotColorBackup() const { return spot_color_backup; }
    virtual void setMembraneColorMap(ColorMapPtr map);
    virtual ColorMapPtr getMembraneColorMap() const { return look.map; }
    virtual void setArrayDataVisualisation(bool on);
    bool isArrayDataVisualisation() const { return look.arrayData; }
    virtual void setEnableE1(bool on);
    virtual bool isEnableE1() const { return look.enableE1; }
    virtual void setEnableE2(bool on);
    virtual bool isEnableE2() const { return look.enableE2; }
    virtual void setSpotcolor_e1(const QColor &c);
    virtual QColor getSpotcolor_e1() const { return look.spotcolor_e1; }
    virtual void setSpotcolor_e2(const QColor &c);
    virtual QColor getSpotcolor_e2() const { return look.spotcolor_e2; }
    virtual void setTransparency_e1(float t);
    virtual float getTransparency_e1() const { return look.transparency_e1; }
    virtual void setTransparency_e2(float t);
    virtual float getTransparency_e2() const { return look.transparency_e2; }
    virtual void setBasesize_e1(std::int16_t n) { basesize_e1 = n; }
    virtual std::int16_t getBasesize_e1() const { return basesize_e1; }
    virtual void setBasesize_e2(std::int16_t n) { basesize_e2 = n; }
    virtual std::int16_t getBasesize_e2() const { return basesize_e2; }
    void setGelColor(const QColor &c);
    QColor getGelColor() const { return look.gel_color; }
    void setAntiAlias(bool on);
    bool isAntiAlias() const { return look.AAon; }
    bool isSpecialSpots() const { return look.specialSpots; }
    float getSpotTransparency() const { return look.spot_transparency; }
    QColor getTextColor() const { return look.textColor; }
    void setOnlyReg(bool on) { onlyReg = on; }
    bool isOnlyReg() const { return onlyReg; }
    // Every look rule at once, for painting the same gel elsewhere.
    const GelLook &getLook() const { return look; }

    // A black line border one pixel wide around the component.
    void setLineBorder(bool on);
    bool hasLineBorder() const { return lineBorder; }

    // Drops the master, the settings records, the axes and the plot list and
    // detaches the calculator.
    virtual void dispose();

    simpleMaster *getMaster() const { return master; }
    scale *getScale1() const { return scale1; }
    scale *getScale2() const { return scale2; }
    // The plot list of the last fetch from the master.
    CombiList *getProteins() const { return Proteins; }
    ProteinGroup *getGroups() const { return groups; }

    // Times the spot layer was drawn (a redraw of the cached layer).
    int getLayerPaintCount() const { return layerPaints; }
    // The cached spot layer of the last paint.
    const QImage &getLayer() const { return bimage; }

  protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    // The gel takes its mouse events itself (its handler watches it), so
    // they do not travel on to the panel around it.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

  private:
    struct LayerKey {
        QSize size;
        float ph1 = 0, ph2 = 0, mass1 = 0, mass2 = 0, correction = 0;
        const void *calculator = nullptr;
        const void *map = nullptr;
        float mapMin = 0, mapMax = 0;
        bool operator==(const LayerKey &) const = default;
    };

    void init();
    void fetchProteins();
    void invalidateLayer() { layerValid = false; }
    // Look change: the layer is stale.
    void lookChanged() { layerValid = false; }
    LayerKey currentKey() const;
    void updateLayer();
    void paintBand(QPainter &g);
    const std::vector<ProteinPtr> &plotList() const;

    simpleMaster *master = nullptr;
    QPointer<scale> scale1;
    QPointer<scale> scale2;
    QPointer<CombiList> Proteins;
    QPointer<ProteinGroup> groups;
    std::vector<ProteinPtr> markedProts;
    GelLook look;
    QColor spot_color_backup = QColor(Qt::black);
    std::int16_t basesize_e1 = 3;
    std::int16_t basesize_e2 = 3;
    bool onlyReg = false;
    bool toolTips = false;
    bool lineBorder = false;

    GelPainter painter;
    QImage bimage;
    struct MarkedSpot {
        ProteinPtr protein;
        QPoint pos;
    };
    // Buffer of the layer paint.
    std::vector<GelPainter::DrawnSpot> drawn;
    // The marked proteins on the layer (at the layer paint or the last setMarkedProteins).
    std::vector<MarkedSpot> markedDrawn;
    bool layerValid = false;
    LayerKey layerKey;
    int layerPaints = 0;

    bool bandVisible = false;
    bool bandCount = false;
    QRect band;
};

} // namespace pelnora
