/*
 * Shows a small box of product texts with an OK button and disposes of itself when dismissed. The
 * button, the close box and Escape all end in cancel(), so a dismissed dialog cannot be shown
 * again.
 */
#include "dialogs/MainFrame_Infodialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelnora
{

MainFrame_Infodialog::MainFrame_Infodialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Info"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout();
    imageLabel = new QLabel(this);
    auto *texts = new QVBoxLayout();
    // Each label takes the text its string holds at this moment, so changing the string later does
    // not change the label.
    label1 = new QLabel(product, this);
    label2 = new QLabel(version, this);
    label3 = new QLabel(copyright, this);
    label4 = new QLabel(comments, this);
    for (QLabel *l : {label1, label2, label3, label4})
        texts->addWidget(l);
    top->addWidget(imageLabel);
    top->addLayout(texts, 1);
    layout->addLayout(top);
    button1 = new QPushButton(QStringLiteral("OK"), this);
    layout->addWidget(button1, 0, Qt::AlignHCenter);
    connect(button1, &QPushButton::clicked, this, [this] { actionPerformed(button1); });
    adjustSize();
}

void MainFrame_Infodialog::actionPerformed(QObject *source)
{
    if (source == button1)
        cancel();
}

void MainFrame_Infodialog::cancel()
{
    hide();
    // Deletion waits for the event loop, because cancel() can run inside the button's own click
    // handler.
    deleteLater();
}

void MainFrame_Infodialog::closeEvent(QCloseEvent *event)
{
    event->accept();
    cancel();
}

void MainFrame_Infodialog::reject()
{
    cancel();
}

} // namespace pelnora
