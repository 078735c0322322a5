#pragma once
// The small "Settings" dialog of the experimental gel window: the size and
// the colour of the spots of the overlay (the virtual gel drawn over the
// image). Changes apply at once and repaint the window; "Close" hides the
// dialog, which the window shows again next time.

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <memory>

class QFrame;
class QPushButton;

namespace pelnora
{

class LabeledSlider;
class gel;

class GelSettingsDialog : public QDialog
{
    Q_OBJECT

  public:
    // A non-modal dialog over owner for the overlay g; owner is repainted
    // after each change.
    GelSettingsDialog(gel *g, QWidget *owner);
    // The same widgets with no overlay and no owner.
    GelSettingsDialog();
    ~GelSettingsDialog() override;

    // Developer entry point: an empty frame with the dialog (no overlay)
    // shown over it; the frame owns the dialog.
    static std::unique_ptr<QWidget> main();

    // Slider: the overlay's spot size.
    void sl_spotsize_stateChanged(int value);
    // "...": the colour chooser "Spot color"; a chosen colour becomes the
    // swatch's and the overlay's spot colour, a cancelled one changes nothing.
    void b_spotcolor_actionPerformed();
    // "Close".
    void b_close_actionPerformed();

    LabeledSlider *sl_spotsize = nullptr;
    QPushButton *b_spotcolor = nullptr;
    QFrame *l_color = nullptr;
    QPushButton *b_close = nullptr;

  private:
    void jbInit();
    void setSwatch(const QColor &color);
    void repaintOwner();

    QPointer<gel> overlay;
    QPointer<QWidget> c;
};

} // namespace pelnora
