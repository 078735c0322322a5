#include "dialogs/Settings_Dialog.h"

#include "base/NumberText.h"
#include "base/Prompter.h"
#include "dialogs/ActionListener.h"
#include "dialogs/ColorButton.h"
#include "dialogs/DialogButtonRow.h"
#include "dialogs/LabeledSlider.h"
#include "gel/GelPanel.h"
#include "model/Masters.h"
#include "render/GelRange.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace pelnora
{

const QString Settings_Dialog::UNIT_PIXEL = QStringLiteral("pixel ");
const QString Settings_Dialog::UNIT_CM = QStringLiteral("cm ");

namespace
{

// One factory serves all dialogs. As a local static it is built on first use, so it exists even
// when it is set during another file's static initialisation.
ProxyPanelFactory &proxyPanelFactory()
{
    static ProxyPanelFactory f;
    return f;
}

QWidget *ownerOf(GUINETMaster *master)
{
    return master ? qobject_cast<QWidget *>(master->getFrame()) : nullptr;
}

int screenResolution()
{
    if (QScreen *s = QGuiApplication::primaryScreen())
        return numtext::roundPixel(s->logicalDotsPerInch());
    return 96;
}

// The finite test is needed beside the comparison because infinity is also greater than zero.
bool positiveFinite(float v)
{
    return std::isfinite(v) && v > 0.0f;
}

} // namespace

void Settings_Dialog::setProxyPanelFactory(ProxyPanelFactory factory)
{
    // Only dialogs built later are affected, since jbInit asks the factory once while building the
    // tabs.
    proxyPanelFactory() = std::move(factory);
}

Settings_Dialog::Settings_Dialog(GUINETMaster *m, const QString &title, bool modal, GelPanel *g)
    : QDialog(ownerOf(m)), master(m), gel(g), screenDpi(screenResolution())
{
    setWindowTitle(title);
    setModal(modal);
    jbInit();
    adjustSize();

    if (!gel)
        return;
    antialias->setChecked(gel->getAntiAliasStatus());
    if (gel->getGel())
        gel_color->setColor(gel->getGel()->getGelColor());
    spot_color->setColor(gel->getSpotColor());
    // A size the slider cannot show is shown as its nearest end without
    // counting as a change.
    const int size = gel->getSpotSize();
    if (size >= jSlider1->minimum() && size <= jSlider1->maximum()) {
        jSlider1->setValue(size);
    } else {
        const QSignalBlocker block(jSlider1);
        jSlider1->setValue(size);
    }
    gel_x->setText(numtext::format(gel->width(), QStringLiteral("0")));
    gel_y->setText(numtext::format(gel->height(), QStringLiteral("0")));
}

Settings_Dialog::~Settings_Dialog() = default;

void Settings_Dialog::jbInit()
{
    auto *layout = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    layout->addWidget(tabs);

    // "Settings"
    auto *settings = new QWidget(tabs);
    auto *sl = new QVBoxLayout(settings);
    auto *looks = new QGroupBox(settings);
    auto *ll = new QGridLayout(looks);
    spot_color = new ColorButton(looks);
    gel_color = new ColorButton(looks);
    antialias = new QCheckBox(QStringLiteral("Smooth Gel"), looks);
    ll->addWidget(new QLabel(QStringLiteral("Spot Color:"), looks), 0, 0);
    ll->addWidget(spot_color, 0, 1);
    ll->addWidget(new QLabel(QStringLiteral("Gel Color:"), looks), 1, 0);
    ll->addWidget(gel_color, 1, 1);
    ll->addWidget(antialias, 2, 0, 1, 2);
    sl->addWidget(looks);

    auto *sizeRow = new QHBoxLayout();
    gel_x = new QLineEdit(settings);
    gel_y = new QLineEdit(settings);
    unit = new QComboBox(settings);
    unit->addItems({UNIT_PIXEL, UNIT_CM});
    sizeRow->addWidget(new QLabel(QStringLiteral("Gel size:"), settings));
    sizeRow->addWidget(gel_x);
    sizeRow->addWidget(new QLabel(QStringLiteral("X"), settings));
    sizeRow->addWidget(gel_y);
    sizeRow->addWidget(unit);
    sl->addLayout(sizeRow);

    auto *spots = new QGroupBox(settings);
    auto *spl = new QHBoxLayout(spots);
    auto *slider = new LabeledSlider(0, 30, 0, spots);
    slider->setMajorTickSpacing(5);
    slider->setPaintTicks(true);
    slider->setPaintLabels(true);
    jSlider1 = slider->slider();
    spl->addWidget(new QLabel(QStringLiteral("Spot size:"), spots));
    spl->addWidget(slider, 1);
    sl->addWidget(spots);
    sl->addStretch(1);
    tabs->addTab(settings, QStringLiteral("Settings"));

    // "Calibration"
    auto *calibration = new QWidget(tabs);
    auto *cl = new QGridLayout(calibration);
    auto *heading = new QLabel(QStringLiteral("Real Gel:"), calibration);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    cl->addWidget(heading, 0, 0, 1, 3);
    struct Row {
        const char *label;
        QLineEdit **field;
        const char *unit;
    };
    const Row rows[] = {{"1.MW:", &rgel_mass1, "kDa"},
                        {"2.MW:", &rgel_mass2, "kDa"},
                        {"1.Distance:", &rgel_dist1, "cm"},
                        {"2.Distance:", &rgel_dist2, "cm"},
                        {"Gel-Length:", &rgel_length, "cm"}};
    int r = 1;
    for (const Row &row : rows) {
        *row.field = new QLineEdit(calibration);
        cl->addWidget(new QLabel(QLatin1String(row.label), calibration), r, 0);
        cl->addWidget(*row.field, r, 1);
        cl->addWidget(new QLabel(QLatin1String(row.unit), calibration), r, 2);
        ++r;
    }
    cl->setRowStretch(r, 1);
    tabs->addTab(calibration, QStringLiteral("Calibration"));

    // "Proxy Server"
    if (proxyPanelFactory())
        networkSettings1 = proxyPanelFactory()(master, tabs);
    tabs->addTab(networkSettings1 ? static_cast<QWidget *>(networkSettings1) : new QWidget(tabs),
                 QStringLiteral("Proxy Server"));

    const DialogButtonRow buttons(this, {DialogButtonRow::Order::OkApplyCancel, true, 1},
                                  {[this] { OK_Button_actionPerformed(); },
                                   [this] { Cancel_Button_actionPerformed(); },
                                   [this] { Apply_Button_actionPerformed(); }});
    OK_Button = buttons.ok;
    Apply_Button = buttons.apply;
    Cancel_Button = buttons.cancel;
    layout->addLayout(buttons.layout);

    connect(jSlider1, &QSlider::valueChanged, this, [this] { jSlider1_stateChanged(); });
    connect(spot_color, &QPushButton::clicked, this, [this] { spot_color_actionPerformed(); });
    connect(gel_color, &QPushButton::clicked, this, [this] { gel_color_actionPerformed(); });
    cancelListener = new ActionListener(this, [this] { Cancel_Button_actionPerformed(); });
    connect(Cancel_Button, &QPushButton::clicked, cancelListener, &ActionListener::actionPerformed);
}

void Settings_Dialog::jSlider1_stateChanged()
{
    if (!gel)
        return;
    // -1 means that nothing is saved yet. The size must be read before setSpotSize below, and only
    // once, or later slider moves would replace the original with a preview value.
    if (spot_size_backup == -1)
        spot_size_backup = gel->getSpotSize();
    gel->setSpotSize(jSlider1->value());
    gel->repaint();
}

void Settings_Dialog::spot_color_actionPerformed()
{
    // The choice goes to the swatch only; the gel gets it in applySettings.
    const QColor c =
        Prompter::instance().color(this, QStringLiteral("Spot color"), spot_color->getColor());
    if (c.isValid())
        spot_color->setColor(c);
}

void Settings_Dialog::gel_color_actionPerformed()
{
    const QColor c =
        Prompter::instance().color(this, QStringLiteral("Gel color"), gel_color->getColor());
    if (c.isValid())
        gel_color->setColor(c);
}

bool Settings_Dialog::gelSize(int *w, int *h) const
{
    int x = 0;
    int y = 0;
    if (!numtext::parseInt(gel_x->text(), &x) || !numtext::parseInt(gel_y->text(), &y))
        return false;
    long long pw = x;
    long long ph = y;
    if (unit->currentText() == UNIT_CM) {
        // Whole centimetres at the screen's resolution.
        pw = numtext::toLong(
            std::floor(static_cast<double>(static_cast<long long>(x) * screenDpi) / 2.54 + 0.5));
        ph = numtext::toLong(
            std::floor(static_cast<double>(static_cast<long long>(y) * screenDpi) / 2.54 + 0.5));
    }
    if (pw < 1 || ph < 1 || pw > std::numeric_limits<int>::max() ||
        ph > std::numeric_limits<int>::max())
        return false;
    *w = static_cast<int>(pw);
    *h = static_cast<int>(ph);
    return true;
}

// Colours and smoothing are set before the size is checked, so they stay on the gel even when the
// method returns false.
bool Settings_Dialog::applySettings(bool paintContainer)
{
    if (!gel)
        return true;
    gel->setSpotColor(spot_color->getColor());
    gel->setColor(gel_color->getColor());
    if (paintContainer) {
        if (QWidget *c = gel->parentWidget()) {
            QPalette p = c->palette();
            p.setColor(QPalette::Window, gel_color->getColor());
            c->setPalette(p);
            // A child widget paints its palette's window colour only when it fills its own
            // background.
            c->setAutoFillBackground(true);
        }
    }
    gel->enableAntiAlias(antialias->isChecked());
    int w = 0;
    int h = 0;
    if (!gelSize(&w, &h)) {
        numberFormatError();
        return false;
    }
    // Takes effect on screen through relayout, which the caller must run afterwards.
    gel->setPreferredSize(QSize(w, h));
    return true;
}

bool Settings_Dialog::applyCalibration()
{
    QLineEdit *const fields[] = {rgel_dist1, rgel_dist2, rgel_mass1, rgel_mass2, rgel_length};
    bool any = false;
    for (QLineEdit *f : fields)
        any = any || !f->text().isEmpty();
    if (!any || !gel)
        return true;
    float v[5];
    for (int i = 0; i < 5; ++i) {
        if (!numtext::parseFloat(fields[i]->text(), &v[i])) {
            numberFormatError();
            return false;
        }
    }
    const float dist1 = v[0];
    const float dist2 = v[1];
    const float mass1 = v[2] * 1000.0f;
    const float mass2 = v[3] * 1000.0f;
    const float length = v[4];
    // Two bands give a range only with two different positive masses at two
    // different distances on a gel of some length; anything else would put
    // infinite or undefined masses on the axis.
    const auto [top, bottom] = GelRange::calibrate(mass1, mass2, dist1, dist2, length);
    if (!positiveFinite(mass1) || !positiveFinite(mass2) || !positiveFinite(length) ||
        !std::isfinite(dist1) || !std::isfinite(dist2) || dist1 == dist2 || mass1 == mass2 ||
        !positiveFinite(top) || !positiveFinite(bottom) || top == bottom) {
        numberFormatError();
        return false;
    }
    gel->setGel(mass1, mass2, dist1, dist2, length);
    return true;
}

bool Settings_Dialog::applyProxy()
{
    if (!networkSettings1 || !master)
        return true;
    const std::optional<std::int32_t> port = networkSettings1->getProxyPort();
    // Only a port field without a number stops here. With the proxy switched off the port is -1
    // and goes through to setProxy.
    if (!port) {
        numberFormatError();
        return false;
    }
    master->setProxy(networkSettings1->getProxy(), *port);
    return true;
}

// The order matters: updateGeometry marks the gel's size as changed, the container's layout then
// applies it, and only after that does the gel lay out and paint its content.
void Settings_Dialog::relayout()
{
    if (gel) {
        gel->updateGeometry();
        if (QWidget *c = gel->parentWidget()) {
            if (c->layout())
                c->layout()->activate();
            c->update();
        }
        gel->doLayout();
        gel->repaint();
        gel->update();
    }
    if (QWidget *frame = ownerOf(master))
        frame->update();
}

void Settings_Dialog::OK_Button_actionPerformed()
{
    // The steps run from left to right and end at the first that fails, whose message has already
    // been shown; the dialog then stays open.
    if (!applySettings(false) || !applyCalibration() || !applyProxy())
        return;
    relayout();
    dispose();
}

void Settings_Dialog::Apply_Button_actionPerformed()
{
    if (!applySettings(true) || !applyProxy())
        return;
    relayout();
}

void Settings_Dialog::Cancel_Button_actionPerformed()
{
    if (gel) {
        // At -1 the slider never changed anything, so the gel already has its own size.
        if (spot_size_backup != -1)
            gel->setSpotSize(spot_size_backup);
        gel->repaint();
    }
    dispose();
}

// QDialog's own version would only hide the dialog, leaving the preview size on the gel and the
// dialog undeleted.
void Settings_Dialog::reject()
{
    Cancel_Button_actionPerformed();
}

void Settings_Dialog::numberFormatError()
{
    Prompter::instance().message(this, QStringLiteral("Please enter valid numbers !"),
                                 QStringLiteral("Number-Format Error"), Prompter::Icon::Error);
}

void Settings_Dialog::dispose()
{
    // A second close, such as Escape after a button, must not run the steps again.
    if (disposed)
        return;
    disposed = true;
    hide();
    // The call usually comes from a click on one of the dialog's own buttons, so deletion has to
    // wait for the event loop.
    deleteLater();
}

} // namespace pelnora
