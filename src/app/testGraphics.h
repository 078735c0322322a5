#pragma once
// A developer test panel that paints three rectangles, one of them
// see-through: red 100 x 100 at the origin, blue 50 x 50 at (80, 80) with an
// opacity of 0.3 over what is below, and green 20 x 20 at (0, 80).

#include <QWidget>

namespace pelnora
{

class testGraphics : public QWidget
{
    Q_OBJECT

  public:
    explicit testGraphics(QWidget *parent = nullptr);

    // Shows a panel in a frame; the frame is deleted when it is closed.
    static QWidget *main();

  protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace pelnora
