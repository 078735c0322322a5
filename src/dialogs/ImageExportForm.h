#pragma once
// The form that the image export dialogs share: the image size in pixels or
// in millimetres at a resolution, the output file without its extension,
// the format (PNG or JPEG) and whether to draw axes, with the "Export" and
// "Cancel" buttons. It reads and checks the size, cuts a chosen file's
// extension and writes a finished picture through the atomic file writer;
// what is painted, and what the buttons do besides, is up to the dialog.

#include <QDialog>
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace pelnora
{

class ImageExportForm : public QDialog
{
    Q_OBJECT

  public:
    // Image formats (imagetype).
    static constexpr int PNG = 1;
    static constexpr int JPG = 0;
    // Entries of the unit drop-down.
    static const QString UNIT_PIXEL;
    static const QString UNIT_MM;
    // The most pixels a picture may have (1 GiB at four bytes a pixel).
    static constexpr std::int64_t MAX_PIXELS = std::int64_t(1) << 28;

    // "Pixel " disables the resolution field and makes it read-only, "mm"
    // enables it for editing.
    void unit_actionPerformed();
    // "Jpg": JPG and ".jpg"; anything else: PNG and ".png".
    void image_type_actionPerformed();
    virtual void FileChooser_Button_actionPerformed() = 0;
    virtual void Export_Button_actionPerformed() = 0;
    virtual void Cancel_Button_actionPerformed() = 0;

    int getImageType() const { return imagetype; }
    QString getExtension() const { return extension; }
    int getResX() const { return resX; }
    int getResY() const { return resY; }
    int getDpi() const { return dpi; }

    // A chosen file's path without its extension: cut before the last "."
    // of the file name; a "." in a folder name is left alone.
    static QString withoutExtension(const QString &path);
    // Pixels of a length in millimetres at a resolution in dpi:
    // floor(dpi x mm / 25.4 + 0.5), the product taken in 64 bits.
    static std::int64_t pixels(std::int64_t dpi, std::int64_t mm);
    // Whether a picture of width x height pixels can be made: both above 0
    // and no more than MAX_PIXELS in all; otherwise false with the reason.
    static bool checkImageSize(std::int64_t width, std::int64_t height, QString *error);
    // A new RGB picture of width x height pixels whose fonts are measured at
    // the screen's 96 dpi; a null image with the reason in error when the
    // size is refused or the memory is not there.
    static QImage makeCanvas(std::int64_t width, std::int64_t height, QString *error);

    QLineEdit *gel_x = nullptr;
    QLineEdit *gel_y = nullptr;
    QComboBox *unit = nullptr;
    QLineEdit *resolution = nullptr;
    QLineEdit *path = nullptr;
    QPushButton *FileChooser_Button = nullptr;
    QComboBox *image_type = nullptr;
    QCheckBox *draw_axis = nullptr;
    QPushButton *Export_Button = nullptr;
    QPushButton *Cancel_Button = nullptr;

  protected:
    // Which answers to "Overwrite existing file ?" let the export go on.
    enum class Overwrite { OnlyYes, AllButNo };

    // Builds the widgets; the buttons call the handlers.
    ImageExportForm(QWidget *owner, const QString &title, bool modal);

    // The image size from the fields into resX, resY (and dpi for "mm");
    // false after the error box ("Wrong image dimension", "You must enter
    // the image size and resolution", "Wrong number format").
    bool readSize();
    // The file the export writes: the path field's text and the extension,
    // a relative name taken against the working directory.
    QString outputFile() const;
    // Writes image to name in the chosen format, replacing the file only
    // once the whole picture is on disk; false with the reason in error.
    bool writeImage(const QString &name, const QImage &image, QString *error) const;
    // The export: reads the size, asks before replacing an existing output
    // file, paints the picture (a null one with the reason in error when it
    // cannot be made) and writes it. A failure shows "Error saving Image !"
    // and writes its reason to standard error. True when the file is written.
    bool exportPicture(Overwrite rule, const std::function<QImage(QString *error)> &paint);
    // The "Error" box with the error icon over this dialog.
    void errorBox(const QString &text);

    int imagetype = PNG;
    QString extension = QStringLiteral(".png");
    int resX = 0;
    int resY = 0;
    int dpi = 0;

  private:
    void jbInit();
};

} // namespace pelnora
