#pragma once
// The visible virtual gel: the gel component with the pH axis above it and
// the MW axis to its left. It applies range settings and forwards the look
// settings of the dialogs to the gel.

#include "gel/gel.h"
#include "render/GelPanelPainter.h"
#include "render/gelSettings.h"
#include "model/GelSetting.h"
#include "model/Masters.h"

#include <QColor>
#include <QPoint>
#include <QWidget>
#include <vector>

class QPainter;

namespace pelnora
{

class GelPanelEvents;
class kDaScale;
class scale;

class GelPanel : public QWidget
{
    Q_OBJECT

  public:
    // Background of the gel.
    static const QColor GEL_COLOR;
    // Insets around the cells of the layout (pixels).
    static constexpr int INSET = GEL_PANEL_INSET;

    explicit GelPanel(simpleMaster *master, QWidget *parent = nullptr);
    // The same, then events handles the mouse on the gel and on the panel.
    GelPanel(simpleMaster *master, GelPanelEvents *events, QWidget *parent = nullptr);
    ~GelPanel() override;

    // Repaints the gel (which refreshes the axes).
    void repaint();

    virtual void setTickFontSize(int n);
    virtual int getTickFontSize() const;
    virtual void setSpotSize(int n);
    virtual int getSpotSize() const;
    virtual void setSpotColor(const QColor &c);
    virtual QColor getSpotColor() const;
    // Plain range: topMW at the top edge, bottomMW at the bottom edge (daltons).
    virtual void setPhMW(float ph1, float ph2, float topMW, float bottomMW);
    virtual void setMarkedProteins(const std::vector<ProteinPtr> &list);
    virtual void setGelSize(int width, int height);
    virtual void setGel(const GelSetting &s);
    virtual void setGel(float cmass1, float cmass2, float dist1, float dist2, float length);
    virtual void setCorrection(float f);
    virtual void setColor(const QColor &c);
    virtual QColor getColor() const { return gel_Color; }
    // The gel's range as a plain-range record: mass1 = bottom MW, mass2 = top MW.
    virtual gelSettings getSettings() const;
    virtual std::vector<ProteinPtr> getSelectedProteins(int x1, int y1, int x2, int y2);
    // The gel's persisted setting, for saving.
    virtual GelSetting getGelSettings() const;
    virtual pelnora::gel *getGel() const { return gel; }
    // The panel pixel of a pH and MW (daltons), without running-time correction.
    virtual QPoint getCoordinates(float pH, float MW);
    virtual bool getAntiAliasStatus() const;
    virtual void enableAntiAlias(bool on);
    // Paints the whole panel (gel and axes) into g at its current layout.
    virtual void paintGel(QPainter &g);
    // Drops the axes and the master, disposes the gel and drops it.
    virtual void disposeAll();

    scale *getPhScale() const { return scalex; }
    scale *getMWScale() const;
    simpleMaster *getMaster() const { return master; }

    // Lays the gel and the axes out over the panel's current size (the
    // panel does this on every resize; hidden panels need it after resize()).
    void doLayout();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The size the panel asks its layout for (also its least size, so a
    // scrolling view around it scrolls); an invalid size asks for the room
    // of the axes only.
    void setPreferredSize(const QSize &size);
    QSize getPreferredSize() const { return preferredSize; }

  protected:
    void resizeEvent(QResizeEvent *event) override;
    // Builds and lays out the components.
    virtual void jbInit();

  private:
    void construct();

    scale *scalex = nullptr;
    kDaScale *scaley = nullptr;
    simpleMaster *master = nullptr;
    pelnora::gel *gel = nullptr;
    QColor gel_Color;
    QSize preferredSize;
};

} // namespace pelnora
