#include "dialogs/ImageExportForm.h"

#include "base/AtomicFile.h"
#include "base/Console.h"
#include "base/NumberText.h"
#include "base/Prompter.h"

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
#include <new>

namespace pelnora
{

const QString ImageExportForm::UNIT_PIXEL = QStringLiteral("Pixel ");
// unit_actionPerformed and readSize compare the drop-down's text with this constant; any other
// entry counts as pixels.
const QString ImageExportForm::UNIT_MM = QStringLiteral("mm");

namespace
{

constexpr double kMmPerInch = 25.4;
// The resolution at which fonts are measured on a picture.
constexpr int kScreenDpi = 96;

QString decimal(std::int64_t v)
{
    return QString::fromStdString(std::to_string(v));
}

} // namespace

ImageExportForm::ImageExportForm(QWidget *owner, const QString &title, bool modal) : QDialog(owner)
{
    setWindowTitle(title);
    setModal(modal);
    jbInit();
}

QString ImageExportForm::withoutExtension(const QString &chosen)
{
    const QFileInfo info(chosen);
    // Only the file name is searched for a dot. In "/a.b/gel" the last dot belongs to the folder,
    // and cutting there would leave "/a"; "gel.tar.gz" becomes "gel.tar".
    if (!info.fileName().contains(QLatin1Char('.')))
        return chosen;
    return chosen.left(chosen.lastIndexOf(QLatin1Char('.')));
}

std::int64_t ImageExportForm::pixels(std::int64_t dpiValue, std::int64_t mm)
{
    const std::int64_t product = dpiValue * mm;
    return numtext::toLong(std::floor(static_cast<double>(product) / kMmPerInch + 0.5));
}

bool ImageExportForm::checkImageSize(std::int64_t width, std::int64_t height, QString *error)
{
    // Non-positive sides are refused first, so the limit test below multiplies positive numbers
    // only. That limit is inclusive: 16384 x 16384 is exactly 2^28 and passes, 16385 x 16384 does
    // not.
    if (width <= 0 || height <= 0) {
        *error = QStringLiteral("an image of %1 x %2 pixels has no area")
                     .arg(decimal(width), decimal(height));
        return false;
    }
    // Each side is at most MAX_PIXELS here, so the product fits in 64 bits.
    if (width > MAX_PIXELS || height > MAX_PIXELS || width * height > MAX_PIXELS) {
        *error = QStringLiteral("an image of %1 x %2 pixels is larger than %3 pixels")
                     .arg(decimal(width), decimal(height), decimal(MAX_PIXELS));
        return false;
    }
    return true;
}

QImage ImageExportForm::makeCanvas(std::int64_t width, std::int64_t height, QString *error)
{
    if (!checkImageSize(width, height, error))
        return QImage();
    QImage image;
    try {
        image = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    } catch (const std::bad_alloc &) {
        image = QImage();
    }
    if (image.isNull()) {
        *error = QStringLiteral("not enough memory for an image of %1 x %2 pixels")
                     .arg(decimal(width), decimal(height));
        return image;
    }
    const int dpm = numtext::roundPixel(kScreenDpi / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    return image;
}

void ImageExportForm::jbInit()
{
    auto *layout = new QVBoxLayout(this);

    layout->addWidget(new QLabel(QStringLiteral("Image size:"), this));
    auto *sizeBox = new QGroupBox(this);
    auto *sl = new QGridLayout(sizeBox);
    gel_x = new QLineEdit(sizeBox);
    gel_y = new QLineEdit(sizeBox);
    unit = new QComboBox(sizeBox);
    // Filling the list selects "Pixel " before any signal is connected, so unit_actionPerformed
    // does not run; the resolution field is therefore put into its pixel state by hand below.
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
    // "Png" has to stay first: it becomes the initial selection, and the initial values of
    // imagetype and extension are the PNG ones.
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
        // In a dialog, Enter in a text field can press an auto-default button; this keeps it from
        // starting or cancelling an export.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    // The three button handlers are pure virtual in this class. The lambdas call them at click
    // time, when the derived dialog is fully constructed, so the calls reach its overrides.
    connect(FileChooser_Button, &QPushButton::clicked, this,
            [this] { FileChooser_Button_actionPerformed(); });
    connect(Export_Button, &QPushButton::clicked, this,
            [this] { Export_Button_actionPerformed(); });
    connect(Cancel_Button, &QPushButton::clicked, this,
            [this] { Cancel_Button_actionPerformed(); });
    connect(image_type, &QComboBox::currentIndexChanged, this,
            [this] { image_type_actionPerformed(); });
    connect(unit, &QComboBox::currentIndexChanged, this, [this] { unit_actionPerformed(); });
}

void ImageExportForm::unit_actionPerformed()
{
    const bool mm = unit->currentText() == UNIT_MM;
    resolution->setEnabled(mm);
    resolution->setReadOnly(!mm);
}

void ImageExportForm::image_type_actionPerformed()
{
    // imagetype selects the encoder in writeImage and extension ends the name in outputFile, so
    // the two must change together or the file's content would not match its name.
    if (image_type->currentText() == QLatin1String("Jpg")) {
        imagetype = JPG;
        extension = QStringLiteral(".jpg");
    } else {
        imagetype = PNG;
        extension = QStringLiteral(".png");
    }
}

void ImageExportForm::errorBox(const QString &text)
{
    Prompter::instance().message(this, text, QStringLiteral("Error"), Prompter::Icon::Error);
}

bool ImageExportForm::readSize()
{
    if (unit->currentText() == UNIT_MM) {
        if (gel_x->text().isEmpty() || gel_y->text().isEmpty() || resolution->text().isEmpty()) {
            errorBox(QStringLiteral("You must enter the image size and resolution"));
            return false;
        }
        int r = 0;
        int x = 0;
        int y = 0;
        if (!numtext::parseInt(resolution->text(), &r) || !numtext::parseInt(gel_x->text(), &x) ||
            !numtext::parseInt(gel_y->text(), &y)) {
            errorBox(QStringLiteral("Wrong number format"));
            return false;
        }
        // Sizes beyond the int range saturate; the size check refuses them.
        resX = numtext::toInt(static_cast<double>(pixels(r, x)));
        resY = numtext::toInt(static_cast<double>(pixels(r, y)));
        dpi = r;
        return true;
    }
    if (gel_x->text().isEmpty() || gel_y->text().isEmpty()) {
        errorBox(QStringLiteral("Wrong image dimension"));
        return false;
    }
    int x = 0;
    int y = 0;
    if (!numtext::parseInt(gel_x->text(), &x) || !numtext::parseInt(gel_y->text(), &y)) {
        errorBox(QStringLiteral("Wrong number format"));
        return false;
    }
    resX = x;
    resY = y;
    return true;
}

QString ImageExportForm::outputFile() const
{
    // The extension is added whatever the path field holds, so "gel.v2" becomes "gel.v2.png".
    return QFileInfo(path->text() + extension).absoluteFilePath();
}

bool ImageExportForm::writeImage(const QString &name, const QImage &image, QString *error) const
{
    const QByteArray format =
        imagetype == JPG ? QByteArrayLiteral("jpeg") : QByteArrayLiteral("png");
    return writeFileAtomically(
        name,
        [&](QIODevice &device) {
            // The writer gets a device rather than a file name, so the format is passed explicitly
            // instead of being taken from an extension.
            QImageWriter writer(&device, format);
            if (writer.write(image))
                return true;
            // A failing disk says more than the encoder does.
            const QString untouched = QBuffer().errorString();
            // A new QBuffer has not failed, so its text is what a device reports when it has no
            // error of its own. If the device's text differs, the device failed and its reason is
            // used; otherwise the encoder's is.
            const QString reason =
                device.errorString() != untouched ? device.errorString() : writer.errorString();
            *error = name + QStringLiteral(": ") + reason;
            return false;
        },
        error);
}

bool ImageExportForm::exportPicture(Overwrite rule, const std::function<QImage(QString *)> &paint)
{
    if (!readSize())
        return false;
    const QString name = outputFile();
    if (QFileInfo::exists(name)) {
        const Prompter::Answer a = Prompter::instance().question(
            this, QStringLiteral("Overwrite existing file ?"), QStringLiteral("Warning"),
            Prompter::Buttons::YesNo, Prompter::Icon::Warning);
        if (rule == Overwrite::OnlyYes ? a != Prompter::Answer::Yes : a == Prompter::Answer::No)
            return false;
    }
    QString error;
    bool written = false;
    try {
        QImage picture = paint(&error);
        // The file says at what resolution it was made, so that it prints
        // at the size asked for; a size in pixels keeps the screen's.
        if (!picture.isNull() && unit->currentText() == UNIT_MM && dpi > 0) {
            const int dpm = numtext::roundPixel(dpi / 0.0254);
            picture.setDotsPerMeterX(dpm);
            picture.setDotsPerMeterY(dpm);
        }
        written = !picture.isNull() && writeImage(name, picture, &error);
    } catch (const std::bad_alloc &) {
        error = QStringLiteral("not enough memory for an image of %1 x %2 pixels")
                    .arg(decimal(resX), decimal(resY));
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    if (!written) {
        console::err(error);
        errorBox(QStringLiteral("Error saving Image !"));
    }
    return written;
}

} // namespace pelnora
