/*
 * Lays out a label and one stretching centre widget, where a guest may replace the correlation
 * field for a time and is deleted when it leaves.
 */
#include "expgel/Statusbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace pelnora
{

Statusbar::Statusbar(QWidget *parent)
    : QFrame(parent),
      status_label(new QLabel(QStringLiteral("Correlation: \u0393 (pI/MW):"), this)),
      correlations(new QLineEdit(this)), statusbar_layout(new QHBoxLayout(this))
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusbar_layout->setContentsMargins(2, 2, 2, 2);
    correlations->setReadOnly(true);
    correlationMode();
}

Statusbar::~Statusbar() = default;

void Statusbar::setCorrelations(const QString &text)
{
    correlations->setText(text);
}

QString Statusbar::getCorrelations() const
{
    return correlations->text();
}

void Statusbar::removeCenter()
{
    if (!center)
        return;
    statusbar_layout->removeWidget(center);
    center->hide();
    // The field is kept for correlationMode and only hidden. deleteLater lets a guest finish an
    // event it is still handling.
    if (center != correlations)
        center->deleteLater();
    center = nullptr;
}

void Statusbar::setCenterComponent(QWidget *w)
{
    removeCenter();
    if (!w)
        return;
    w->setParent(this);
    statusbar_layout->addWidget(w, 1);
    w->show();
    center = w;
}

void Statusbar::clear()
{
    removeCenter();
    statusbar_layout->removeWidget(status_label);
    status_label->hide();
}

void Statusbar::correlationMode()
{
    // Emptying the layout first puts the label in ahead of the field, whichever widgets were shown
    // before.
    clear();
    statusbar_layout->addWidget(status_label, 0);
    status_label->show();
    setCenterComponent(correlations);
}

} // namespace pelnora
