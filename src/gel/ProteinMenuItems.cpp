#include "gel/ProteinMenuItems.h"

#include "base/NumberText.h"
#include "gel/PlainText.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidgetAction>

namespace pelnora
{

namespace
{

// A colour item of a Color menu: its text is drawn in the item's colour.
class ColorItemWidget : public QLabel
{
  public:
    ColorItemWidget(QAction *action, const QColor &textColor, QWidget *parent)
        : QLabel(parent), action(action)
    {
        setText(action->text());
        setMouseTracking(true);
        // The left margin of 28 keeps the text clear of the icon, which paintEvent draws from x =
        // 6 to 22.
        setContentsMargins(28, 3, 24, 3);
        // Without this the background roles set on enter and leave would not be painted.
        setAutoFillBackground(true);
        QPalette pal = palette();
        if (textColor.isValid())
            pal.setColor(QPalette::WindowText, textColor);
        setPalette(pal);
        iconPixmap = action->icon().pixmap(16, 16);
    }

  protected:
    void enterEvent(QEnterEvent *) override
    {
        setBackgroundRole(QPalette::Highlight);
        update();
    }
    void leaveEvent(QEvent *) override
    {
        setBackgroundRole(QPalette::Window);
        update();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        // Close the open menus first, as a plain item does.
        while (QWidget *popup = QApplication::activePopupWidget()) {
            // A popup that refuses to close would be returned again and again, so the loop stops
            // there.
            if (!popup->close())
                break;
        }
        action->trigger();
    }
    void paintEvent(QPaintEvent *e) override
    {
        QLabel::paintEvent(e);
        if (!iconPixmap.isNull()) {
            QPainter g(this);
            g.drawPixmap(6, (height() - 16) / 2, iconPixmap);
        }
    }

  private:
    QAction *action;
    QPixmap iconPixmap;
};

} // namespace

void fillColorMenu(QMenu *menu, QObject *context,
                   const std::function<void(const QString &)> &chosen)
{
    struct Item {
        const char *text;
        const char *icon;
        QColor textColor;
    };
    const Item items[] = {{"RED", "red.ico.gif", QColor(Qt::red)},
                          {"BLUE", "blau.gif", QColor(Qt::blue)},
                          {"GREEN", "gruen.gif", QColor(Qt::green)},
                          {"BLACK", "black.ico.gif", QColor()},
                          {"Other", nullptr, QColor()}};
    for (const Item &it : items) {
        auto *a = new QWidgetAction(menu);
        a->setText(QLatin1String(it.text));
        if (it.icon)
            a->setIcon(QIcon(QStringLiteral(":/icons/") + QLatin1String(it.icon)));
        a->setData(it.textColor);
        // Text and icon have to be set before this, because the widget's constructor copies both
        // from the action once.
        auto *w = new ColorItemWidget(a, it.textColor, menu);
        a->setDefaultWidget(w);
        const QString text = a->text();
        // The lambda holds copies of chosen and text, since it runs after this call has returned.
        QObject::connect(a, &QAction::triggered, context, [chosen, text] { chosen(text); });
        menu->addAction(a);
    }
}

void ProteinInfoFields::show(const ProteinPtr &protein) const
{
    if (!protein) {
        name->setText(QString());
        name->setToolTip(QString());
        shortname->setText(QString());
        iep->setText(QString());
        mass->setText(QString());
        organism->setText(QString());
        return;
    }
    const QString pattern = QStringLiteral("0.00");
    name->setText(protein->getName());
    name->setCursorPosition(0);
    name->setToolTip(plainToolTip(protein->getName()));
    shortname->setText(protein->getShortName());
    QPalette pal = iep->palette();
    if (protein->isCleaved()) {
        pal.setColor(QPalette::Text, Qt::red);
        iep->setText(numtext::format(protein->getCleavedIEP(), pattern));
    } else {
        pal.setColor(QPalette::Text, Qt::black);
        iep->setText(numtext::format(protein->getIEP(), pattern));
    }
    iep->setPalette(pal);
    mass->setText(numtext::format(static_cast<double>(protein->getMass()) / 1000.0, pattern));
    organism->setText(protein->getOrganism());
    organism->setCursorPosition(0);
}

} // namespace pelnora
