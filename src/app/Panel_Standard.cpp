/*
 * Lays out a page with a title and two import buttons, each followed by a wrapped description. The
 * buttons are built by richButton, which nests labels in them, and buttonText reads the text back
 * from those labels. A click on the file button registers the page with the main window, and the
 * destructor undoes that registration, so the window is not left with a pointer to a deleted page.
 */
#include "app/Panel_Standard.h"

#include "app/ProteinGel.h"
#include "app/TestFrame.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace pelnora
{

Panel_Standard::Panel_Standard(ProteinGel *m, QWidget *parent) : QWidget(parent), master(m)
{
    jbInit();
}

Panel_Standard::~Panel_Standard()
{
    // The listener is cleared only while it is still this page; one registered later keeps its
    // place. The master is a QPointer, so a main window that went first reads as null.
    if (master && master->getListener() == this)
        master->setListener(nullptr);
}

void Panel_Standard::jbInit()
{
    l_title = new QLabel(QStringLiteral("Standard Virtual 2D Gel "), this);
    // This is a copy of the label's font, so the changes take effect only through setFont below.
    QFont font = l_title->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 6);
    l_title->setFont(font);
    b_file = richButton(
        QStringLiteral(":/icons/File-LOAD.ico.gif"),
        QStringLiteral(
            "<html><font size=+1 color='blue'><p>Import proteomic sequence data from file</p>"
            "</font>"));
    b_xml = richButton(QStringLiteral(":/icons/network.ico.gif"),
                       QStringLiteral("<html><font size=+1 color='blue'><p>Import proteomics "
                                      "sequence data using XML-transport</p></font></html>"));
    l_file = new QLabel(QStringLiteral("Read the protein sequences of an organism from a FASTA, "
                                       "EMBL or GenBank file."),
                        this);
    l_xml = new QLabel(QStringLiteral("Fetch the protein sequences of an organism from the "
                                      "sequence database over the internet."),
                       this);
    for (QLabel *l : {l_file, l_xml})
        l->setWordWrap(true);
    connect(b_file, &QPushButton::clicked, this, [this] { b_file_actionPerformed(); });
    connect(b_xml, &QPushButton::clicked, this, [this] { b_xml_actionPerformed(); });

    auto *layout = new QGridLayout(this);
    layout->addWidget(l_title, 0, 0);
    layout->addWidget(b_file, 1, 0);
    layout->addWidget(l_file, 2, 0);
    layout->addWidget(b_xml, 3, 0);
    layout->addWidget(l_xml, 4, 0);
    // The empty row below the widgets takes up spare height and keeps them together at the top.
    layout->setRowStretch(5, 1);
}

QPushButton *Panel_Standard::richButton(const QString &icon, const QString &html)
{
    // A push button paints plain text only: the icon and the rich text are
    // labels inside it that let the clicks through.
    auto *button = new QPushButton(this);
    auto *row = new QHBoxLayout(button);
    auto *picture = new QLabel(button);
    picture->setPixmap(QPixmap(icon));
    auto *text = new QLabel(html, button);
    text->setTextFormat(Qt::RichText);
    // The object name is the key by which buttonText finds this label; the two strings must stay
    // equal.
    text->setObjectName(QStringLiteral("text"));
    for (QLabel *l : {picture, text})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(picture);
    row->addWidget(text, 1);
    // A push button computes its size from its own text and icon, both unset here, so the minimum
    // size has to come from the layout of the labels.
    button->setMinimumSize(row->sizeHint());
    return button;
}

QString Panel_Standard::buttonText(const QPushButton *button) const
{
    // A null button, or one without such a label, gives a null string.
    const QLabel *text = button ? button->findChild<QLabel *>(QStringLiteral("text")) : nullptr;
    return text ? text->text() : QString();
}

void Panel_Standard::b_file_actionPerformed()
{
    if (master)
        master->setListener(this);
}

QWidget *Panel_Standard::main(ProteinGel *master)
{
    return showInTestFrame(new Panel_Standard(master));
}

} // namespace pelnora
