#include "dialogs/Export_Dialog.h"

#include "base/AtomicFile.h"
#include "base/JavaNum.h"
#include "base/Prompter.h"
#include "dialogs/GelDialogMaster.h"
#include "gel/ColorBar.h"
#include "gel/GelPanel.h"
#include "gel/gel.h"
#include "gel/scale.h"
#include "model/CombiList.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <exception>
#include <iostream>
#include <new>

namespace pelnora
{

const QString Export_Dialog::UNIT_PIXEL = QStringLiteral("Pixel ");
const QString Export_Dialog::UNIT_MM = QStringLiteral("mm");

namespace
{

// The resolution at which the screen shows the gel and below which a
// picture is not scaled.
constexpr int kScreenDpi = 96;
// The resolution at which the colour bar keeps its width.
constexpr float kColorBarDpi = 150.0f;
constexpr double kMmPerInch = 25.4;

void errorBox(QWidget *parent, const QString &text)
{
    Prompter::instance().message(parent, text, QStringLiteral("Error"), Prompter::Icon::Error);
}

// Pixels of a length in millimetres at a resolution.
int pixels(int dpi, int mm)
{
    const long long product = static_cast<long long>(dpi) * mm;
    return javanum::toInt(std::floor(static_cast<double>(product) / kMmPerInch + 0.5));
}

} // namespace

Export_Dialog::Look Export_Dialog::scaledLook(int dpi, int tickFontSize, int spotSize,
                                              int colorBarWidth)
{
    if (dpi <= kScreenDpi)
        return {tickFontSize, spotSize, colorBarWidth};
    const float f = static_cast<float>(dpi) / static_cast<float>(kScreenDpi);
    return {
        javanum::round(f * static_cast<float>(tickFontSize)),
        javanum::round(f * static_cast<float>(spotSize)),
        javanum::round(static_cast<float>(dpi) / kColorBarDpi * static_cast<float>(colorBarWidth))};
}

Export_Dialog::Export_Dialog(QWidget *owner, const QString &title, bool modal, GelPanel *panel,
                             GelDialogMaster *m)
    : QDialog(owner), gel_panel(panel), gel(panel ? panel->getGel() : nullptr), master(m)
{
    setWindowTitle(title);
    setModal(modal);
    try {
        jbInit();
        adjustSize();
        if (gel) {
            gel_x->setText(javanum::format(gel->width(), QStringLiteral("0")));
            gel_y->setText(javanum::format(gel->height(), QStringLiteral("0")));
        }
    } catch (const std::exception &e) {
        std::cerr << e.what() << std::endl;
    }
}

void Export_Dialog::jbInit()
{
    auto *layout = new QVBoxLayout(this);

    layout->addWidget(new QLabel(QStringLiteral("Image size:"), this));
    auto *sizeBox = new QGroupBox(this);
    auto *sl = new QGridLayout(sizeBox);
    gel_x = new QLineEdit(sizeBox);
    gel_y = new QLineEdit(sizeBox);
    unit = new QComboBox(sizeBox);
    unit->addItems({UNIT_PIXEL, UNIT_MM});
    resolution = new QLineEdit(sizeBox);
    resolution->setEnabled(false);
    resolution->setReadOnly(true);
    sl->addWidget(new QLabel(QStringLiteral("Dimension:"), sizeBox), 0, 0);
    sl->addWidget(gel_x, 0, 1);
    sl->addWidget(new QLabel(QStringLiteral("X"), sizeBox), 0, 2);
    sl->addWidget(gel_y, 0, 3);
    sl->addWidget(unit, 0, 4);
    sl->addWidget(new QLabel(QStringLiteral("Resolution:"), sizeBox), 1, 0);
    sl->addWidget(resolution, 1, 1);
    sl->addWidget(new QLabel(QStringLiteral("dpi"), sizeBox), 1, 2);
    layout->addWidget(sizeBox);

    layout->addWidget(new QLabel(QStringLiteral("Output File:"), this));
    auto *fileBox = new QGroupBox(this);
    auto *fl = new QGridLayout(fileBox);
    path = new QLineEdit(fileBox);
    path->setMinimumWidth(200);
    FileChooser_Button = new QPushButton(QStringLiteral("Choose"), fileBox);
    image_type = new QComboBox(fileBox);
    image_type->addItems({QStringLiteral("Png"), QStringLiteral("Jpg")});
    fl->addWidget(new QLabel(QStringLiteral("File:"), fileBox), 0, 0);
    fl->addWidget(path, 0, 1);
    fl->addWidget(FileChooser_Button, 0, 2);
    fl->addWidget(new QLabel(QStringLiteral("Image type:"), fileBox), 1, 0);
    fl->addWidget(image_type, 1, 1, 1, 2, Qt::AlignLeft);
    layout->addWidget(fileBox);

    auto *axisBox = new QGroupBox(this);
    auto *al = new QHBoxLayout(axisBox);
    draw_axis = new QCheckBox(QStringLiteral("Draw axis"), axisBox);
    draw_axis->setChecked(true);
    al->addWidget(draw_axis);
    layout->addWidget(axisBox);

    auto *buttons = new QHBoxLayout();
    Export_Button = new QPushButton(QStringLiteral("Export"), this);
    Cancel_Button = new QPushButton(QStringLiteral("Cancel"), this);
    for (QPushButton *b : {Export_Button, Cancel_Button}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(FileChooser_Button, &QPushButton::clicked, this,
            [this] { FileChooser_Button_actionPerformed(); });
    connect(Export_Button, &QPushButton::clicked, this,
            [this] { Export_Button_actionPerformed(); });
    connect(Cancel_Button, &QPushButton::clicked, this,
            [this] { Cancel_Button_actionPerformed(); });
    connect(image_type, &QComboBox::currentIndexChanged, this, [this] { image_type_actionPerformed(); });
    connect(unit, &QComboBox::currentIndexChanged, this, [this] { unit_actionPerformed(); });
}

void Export_Dialog::unit_actionPerformed()
{
    const bool mm = unit->currentText() == UNIT_MM;
    resolution->setEnabled(mm);
    resolution->setReadOnly(!mm);
}

void Export_Dialog::image_type_actionPerformed()
{
    if (image_type->currentText() == QLatin1String("Jpg")) {
        imagetype = JPG;
        extension = QStringLiteral(".jpg");
    } else {
        imagetype = PNG;
        extension = QStringLiteral(".png");
    }
}

void Export_Dialog::FileChooser_Button_actionPerformed()
{
    // The last output location: a folder, or the folder of a file; the
    // chooser's own default when it is unset or gone.
    QString folder;
    if (master) {
        const QFileInfo last(master->getRcOut());
        if (!master->getRcOut().isEmpty() && last.exists())
            folder = last.isDir() ? last.absoluteFilePath() : last.absolutePath();
    }
    const QString chosen = Prompter::instance().file(this, QStringLiteral("Save"), folder, {},
                                                     Prompter::FileMode::Save);
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    if (master)
        master->setRcOut(info.absolutePath());
    if (info.fileName().contains(QLatin1Char('.')))
        path->setText(chosen.left(chosen.lastIndexOf(QLatin1Char('.'))));
    else
        path->setText(chosen);
}

bool Export_Dialog::readSize()
{
    if (unit->currentText() == UNIT_MM) {
        if (gel_x->text().isEmpty() || gel_y->text().isEmpty() || resolution->text().isEmpty()) {
            errorBox(this, QStringLiteral("You must enter the image size and resolution"));
            return false;
        }
        int r = 0;
        int x = 0;
        int y = 0;
        if (!javanum::parseInt(resolution->text(), &r) || !javanum::parseInt(gel_x->text(), &x) ||
            !javanum::parseInt(gel_y->text(), &y)) {
            errorBox(this, QStringLiteral("Wrong number format"));
            return false;
        }
        resX = pixels(r, x);
        resY = pixels(r, y);
        dpi = r;
        return true;
    }
    if (gel_x->text().isEmpty() || gel_y->text().isEmpty()) {
        errorBox(this, QStringLiteral("Wrong image dimension"));
        return false;
    }
    int x = 0;
    int y = 0;
    if (!javanum::parseInt(gel_x->text(), &x) || !javanum::parseInt(gel_y->text(), &y)) {
        errorBox(this, QStringLiteral("Wrong number format"));
        return false;
    }
    resX = x;
    resY = y;
    return true;
}

GelPanelPicture Export_Dialog::picture(int resolutionDpi) const
{
    GelPanelPicture p;
    if (!gel_panel || !gel)
        return p;
    p.ph1 = gel->getPh1();
    p.ph2 = gel->getPh2();
    p.mass1 = gel->getMass1();
    p.mass2 = gel->getMass2();
    p.correction = gel->getCorrection();
    p.look = gel->getLook();
    CombiList *list =
        gel->getMaster() ? gel->getMaster()->getVisibleProteins() : gel->getProteins();
    if (list)
        p.proteins = list->proteins();
    if (const scale *x = gel_panel->getPhScale())
        p.phAxis = *x;
    if (const scale *y = gel_panel->getMWScale())
        static_cast<AxisScale &>(p.mwAxis) = *y;
    p.background = gel_panel->palette().color(gel_panel->backgroundRole());
    p.lineBorder = gel->hasLineBorder();

    ColorBar *bar = master ? master->getColorbar() : nullptr;
    const int barWidth = bar ? bar->getPreferredSize().width() : 0;
    const Look look =
        scaledLook(resolutionDpi, gel_panel->getTickFontSize(), gel_panel->getSpotSize(), barWidth);
    p.look.spot_size = look.spotSize;
    p.phAxis.setTickFontSize(look.tickFontSize);
    p.mwAxis.setTickFontSize(look.tickFontSize);
    if (bar && !bar->isHidden()) {
        p.barMap = bar->getColorMap();
        p.barWidth = look.colorBarWidth;
    }
    return p;
}

bool Export_Dialog::writeImage(const QString &name, QString *error)
{
    try {
        if (resX <= 0 || resY <= 0) {
            *error = QStringLiteral("an image of %1 x %2 pixels has no area")
                         .arg(javanum::format(resX, QStringLiteral("0")),
                              javanum::format(resY, QStringLiteral("0")));
            return false;
        }
        QImage image(resX, resY, QImage::Format_RGB32);
        if (image.isNull()) {
            *error = QStringLiteral("an image of %1 x %2 pixels could not be allocated")
                         .arg(javanum::format(resX, QStringLiteral("0")),
                              javanum::format(resY, QStringLiteral("0")));
            return false;
        }
        // Fonts are measured at the screen's resolution: the look above is
        // already scaled for the picture's.
        const int dpm = javanum::roundPixel(kScreenDpi / 0.0254);
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        const GelPanelPicture p = picture(dpi);
        if (draw_axis->isChecked())
            paintGelPanelPicture(image, p);
        else
            paintGelPicture(image, p);
        const QByteArray format =
            imagetype == JPG ? QByteArrayLiteral("jpeg") : QByteArrayLiteral("png");
        return writeFileAtomically(
            name,
            [&](QIODevice &device) {
                QImageWriter writer(&device, format);
                if (writer.write(image))
                    return true;
                // A failing disk says more than the encoder does.
                const QString untouched = QBuffer().errorString();
                const QString reason =
                    device.errorString() != untouched ? device.errorString() : writer.errorString();
                *error = name + QStringLiteral(": ") + reason;
                return false;
            },
            error);
    } catch (const std::bad_alloc &) {
        *error = QStringLiteral("not enough memory for an image of %1 x %2 pixels")
                     .arg(javanum::format(resX, QStringLiteral("0")),
                          javanum::format(resY, QStringLiteral("0")));
    } catch (const std::exception &e) {
        *error = QString::fromLocal8Bit(e.what());
    }
    return false;
}

void Export_Dialog::Export_Button_actionPerformed()
{
    if (!readSize())
        return;
    const QString name = QFileInfo(path->text() + extension).absoluteFilePath();
    if (QFileInfo::exists(name) &&
        Prompter::instance().question(this, QStringLiteral("Overwrite existing file ?"),
                                      QStringLiteral("Warning"), Prompter::Buttons::YesNo,
                                      Prompter::Icon::Warning) != Prompter::Answer::Yes)
        return;
    QString error;
    if (!writeImage(name, &error)) {
        std::cerr << error.toLocal8Bit().constData() << std::endl;
        errorBox(this, QStringLiteral("Error saving Image !"));
        return;
    }
    if (master)
        master->removeDialog(this);
    hide();
    deleteLater();
}

void Export_Dialog::Cancel_Button_actionPerformed()
{
    hide();
}

} // namespace pelnora
