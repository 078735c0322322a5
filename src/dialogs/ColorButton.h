#pragma once
// A button without text that shows a colour as its background: the colour
// swatches of the settings dialogs.

#include <QColor>
#include <QPushButton>

namespace pelnora
{

class ColorButton : public QPushButton
{
    Q_OBJECT

  public:
    explicit ColorButton(QWidget *parent = nullptr);

    QColor getColor() const { return color; }
    void setColor(const QColor &c);

  private:
    QColor color;
};

} // namespace pelnora
