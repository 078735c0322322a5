#pragma once
// The "Gel" tab's view of the experimental gel window: the scanned gel at a
// chosen magnification, scrolled by its own two scroll bars (which the
// window lays out next to it), with the virtual gel placed by the
// calibration over it and the landmarks as blue crosses with their names.
// It converts screen positions to image positions and to (pI, MW), zooms to
// a rectangle, and shows the transient selection circle with the
// calibration's error ranges and the rubber band of the mouse modes.
//
// The view owns the image-to-screen transform (in its ZoomPanel); its
// overlay gel holds the same object and its landmarks are drawn through it,
// so every view has its own. The selection circle and the rubber band are
// state of the view, painted over the picture at each paint until the next
// repaint() clears them.

#include "calibration/RegressionBean.h"
#include "model/Masters.h"
#include "model/Protein.h"
#include "model/Spot.h"
#include "render/ExpGelGeometry.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include <QScrollBar>

namespace pelnora
{

class expCalculator;
class extendedGel;
class Statusbar;
class ZoomPanel;

class expGelPanel : public QWidget
{
    Q_OBJECT

  public:
    // Length of a landmark's cross.
    static constexpr int CROSSLENGTH = 2 * gelview::CROSS_HALF;

    // events handles the view's mouse, entry and size changes as the view's
    // event filter (may be null; expGelPanelEvents in the window); master is the
    // experimental gel window; bean and statusbar are the window's and must
    // outlive the view.
    expGelPanel(QObject *events, GUIMaster *master, RegressionBean &bean,
                Statusbar *statusbar, QWidget *parent = nullptr);
    ~expGelPanel() override;

    // Shows image at magnification 1 from its top-left corner.
    void setGelImage(const QImage &image);
    QImage getGelImage() const;
    ZoomPanel *getZoomImage() const { return zoomimage.get(); }
    extendedGel *getVirtualGel() const { return vgel; }
    expCalculator *getCalculator() const { return calculator.get(); }
    RegressionBean &getRegressionBean() const { return RegBean; }
    QScrollBar *getHorizontalScrollBar() const { return hsb; }
    QScrollBar *getVerticalScrollBar() const { return vsb; }
    // The image size (at magnification 1).
    QSize getPreferredSize() const { return QSize(imageWidth, imageHeight); }
    QSize sizeHint() const override { return getPreferredSize(); }

    // Restores a landmark list (a loaded project): sets it, refits both
    // axes and writes the correlations into the status bar. Too few
    // landmarks print "not enough values in gelpanel"; the landmarks stay.
    // A successful fit is announced with landmarksFitted().
    void setSpots(const QList<Spot> &list);
    QList<Spot> getSpots() const;

    void paintVirtualGel(bool on);
    void paintSpots(bool on);
    bool isPaintVirtualGel() const { return paintvirt; }
    bool isPaintSpots() const { return paintspots; }
    bool isShowErrorRange() const { return showErrorRange; }

    void setMarkedProteins(const std::vector<ProteinPtr> &list);
    void setSelectedProteins(const std::vector<ProteinPtr> &list) { selected_proteins = list; }
    const std::vector<ProteinPtr> &getSelectedProteinList() const { return selected_proteins; }
    // The overlay's proteins within r screen pixels of screen point p.
    std::vector<ProteinPtr> getSelectedProteins(const QPoint &p, int r);

    // The calibration's pI at image column x and MW (daltons) at image row
    // y; NaN while that axis has no fit, for the polynomial model and where
    // the model has no inverse.
    double getpH(int x) const;
    double getMW(int y) const;

    // The screen point of a landmark in this view.
    QPoint screenPoint(const Spot &spot) const;

    // Fits the scroll bars to the zoomed image and the view's size.
    void updateScrollBars();
    // Zooms so that the screen rectangle r fills the view (one step of at
    // most 100 and at least 0.01), its top-left image point at the view's
    // top-left corner.
    void Zoom(const QRect &r);
    // Shows the selection circle of radius r around screen point p with the
    // calibration's confidence and prediction ranges there and the number
    // of proteins inside. Without band values (no fit, fewer than three
    // landmarks) nothing changes.
    void drawSelection(const QPoint &p, int r);
    // Shows the rubber band r; the same rectangle again takes it away, any
    // other replaces it.
    void drawRectangle(const QRect &r);
    // Paints the view anew, without selection circle and rubber band.
    void repaint();

    // Paints the picture (image, overlay, landmarks) for a view of the
    // given size at the current magnification and scroll position.
    void paintView(QPainter &g, const QSize &size);

    std::optional<gelview::SelectionCircle> getSelection() const { return selection; }
    std::optional<QRect> getRubberBand() const { return oldrect; }
    // The buffer of the last paint (the view's size).
    const QImage &getBuffer() const { return dbimage; }

  signals:
    // setSpots fitted both axes to restored landmarks: the regression charts
    // may follow.
    void landmarksFitted();

  protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

  private:
    void adjustmentValueChanged();
    // Puts the transform in step with the scroll values and magnification.
    void syncTransform();

    RegressionBean &RegBean;
    GUIMaster *master;
    Statusbar *statusbar;
    std::shared_ptr<expCalculator> calculator;
    extendedGel *vgel;
    std::unique_ptr<ZoomPanel> zoomimage;
    int imageWidth = 0;
    int imageHeight = 0;
    QPointer<QScrollBar> hsb;
    QPointer<QScrollBar> vsb;
    bool paintvirt = false;
    bool paintspots = true;
    bool showErrorRange = true;
    QImage dbimage;
    std::optional<QRect> oldrect;
    std::optional<gelview::SelectionCircle> selection;
    std::vector<ProteinPtr> selected_proteins;
};

} // namespace pelnora
