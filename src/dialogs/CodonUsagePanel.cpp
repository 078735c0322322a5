#include "dialogs/CodonUsagePanel.h"

#include "base/NumberText.h"
#include "dialogs/FeatureSelectionTab.h"
#include "dialogs/LabeledSlider.h"
#include "dialogs/ProteinSettingsMaster.h"
#include "gel/ColorBar.h"
#include "model/Masters.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace pelnora
{

// OK_Apply finds the group of hidden proteins again by this name, so creation and removal must
// share it.
const QString CodonUsagePanel::CAI_GROUP = QStringLiteral("CAI-group");

namespace
{

GUIMaster *guiOf(ProteinSettingsMaster *m)
{
    return m ? m->getGUIMaster() : nullptr;
}

// A radio button as wide as the widest text it will show, so that changing
// its text does not move the layout.
void fixRadioSize(QRadioButton *b, const QString &widest)
{
    // The width is indicator, gap and sample text. The samples passed in end in a blank, which
    // leaves a little room.
    const QFontMetrics fm(b->font());
    const int indicator = b->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b) +
                          b->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
    b->setFixedSize(indicator + fm.horizontalAdvance(widest), fm.height() + 5);
}

} // namespace

CodonUsagePanel::CodonUsagePanel(ProteinSettingsMaster *m, QWidget *parent)
    : QWidget(parent), master(m)
{
    jbInit();
    if (master) {
        vismethod_backup = master->getSpotSizeVisualisationMethod();
        basesize_backup = master->getSpotSizeVisualisationBaseSize();
    }
    // Replaces the texts set in jbInit and makes the first count; it reads widgets, so it must
    // follow jbInit.
    sl_cai_stateChanged();
}

CodonUsagePanel::CodonUsagePanel() : QWidget(nullptr), master(nullptr)
{
    jbInit();
}

CodonUsagePanel::~CodonUsagePanel() = default;

void CodonUsagePanel::jbInit()
{
    sl_cai = new LabeledSlider(0, 100, 50, this);
    // The keys are slider positions, in hundredths of CAI: position 20 carries the label 0.2.
    sl_cai->setLabelTable({{0, QStringLiteral("0.0")},
                           {20, QStringLiteral("0.2")},
                           {40, QStringLiteral("0.4")},
                           {60, QStringLiteral("0.6")},
                           {80, QStringLiteral("0.8")},
                           {100, QStringLiteral("1")}});
    sl_cai->setPaintLabels(true);
    tf_cai = new QLineEdit(QStringLiteral("0.5"), this);
    tf_cai->installEventFilter(this);
    l_count = new QLabel(QStringLiteral("0 proteins with CAI above"), this);
    QFont bold = l_count->font();
    bold.setBold(true);
    l_count->setFont(bold);
    rb_above = new QRadioButton(QStringLiteral("above CAI 0.50"), this);
    rb_below = new QRadioButton(QStringLiteral("below CAI 0.50"), this);
    fixRadioSize(rb_above, QStringLiteral("above CAI 0.50 "));
    fixRadioSize(rb_below, QStringLiteral("below CAI 0.50 "));
    buttonGroup = new QButtonGroup(this);
    buttonGroup->addButton(rb_above);
    buttonGroup->addButton(rb_below);
    rb_above->setChecked(true);
    cb_hide = new QCheckBox(QStringLiteral("Hide selected proteins "), this);
    b_ngroup = new QPushButton(QStringLiteral("New Group"), this);
    b_ngroup->setToolTip(
        QStringLiteral("Create new group containing proteins with a CAI higher than selected"));
    cb_spot = new QCheckBox(QStringLiteral("Spot size"), this);
    cb_spot->setToolTip(QStringLiteral("Visualise CAI values as spot size"));
    cb_spot->setChecked(true);
    combo_method = new QComboBox(this);
    combo_method->addItems(
        {QStringLiteral("Linear"), QStringLiteral("Square"), QStringLiteral("Exponential")});
    sl_basesize = new LabeledSlider(0, 20, 5, this);
    sl_basesize->setMajorTickSpacing(5);
    sl_basesize->setMinorTickSpacing(1);
    sl_basesize->setPaintTicks(true);
    sl_basesize->setPaintLabels(true);
    cb_color = new QCheckBox(QStringLiteral("Set color range"), this);
    jLabel3 = new QLabel(QStringLiteral("Color string:"), this);
    jLabel3->setEnabled(false);
    tf_color_string = new QLineEdit(QStringLiteral("byr"), this);
    tf_color_string->setEnabled(false);
    map = std::make_shared<ColorMap>(QStringLiteral("byr"), 1000);
    map->setRange(0.0f, 1.0f);
    color_bar = new ColorBar(map, this);
    color_bar->setPreferredSize(QSize(ColorBar::PREFERRED_WIDTH, 100));

    auto *caiBox = new QGroupBox(QStringLiteral("CAI (Codon Adaptation Index) value"), this);
    auto *caiGrid = new QGridLayout(caiBox);
    caiGrid->addWidget(new QLabel(QStringLiteral("CAI:"), caiBox), 0, 0);
    caiGrid->addWidget(tf_cai, 0, 1);
    caiGrid->addWidget(l_count, 0, 2, 1, 2);
    caiGrid->addWidget(sl_cai, 1, 0, 1, 4);
    caiGrid->addWidget(new QLabel(QStringLiteral("Select proteins"), caiBox), 2, 0);
    caiGrid->addWidget(rb_above, 2, 1);
    caiGrid->addWidget(rb_below, 2, 2);

    auto *visBox = new QGroupBox(QStringLiteral("CAI Visualisation"), this);
    auto *visGrid = new QGridLayout(visBox);
    visGrid->addWidget(cb_spot, 0, 0);
    visGrid->addWidget(combo_method, 0, 1);
    visGrid->addWidget(new QLabel(QStringLiteral("Adjust spot size:"), visBox), 1, 0);
    visGrid->addWidget(sl_basesize, 1, 1);
    visGrid->addWidget(cb_color, 2, 0);
    visGrid->addWidget(jLabel3, 3, 0);
    visGrid->addWidget(tf_color_string, 3, 1);
    visGrid->addWidget(cb_hide, 4, 0, 1, 2);
    visGrid->addWidget(color_bar, 0, 2, 5, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caiBox);
    layout->addWidget(visBox);
    layout->addWidget(b_ngroup, 0, Qt::AlignLeft);
    layout->addStretch();

    connect(sl_cai, &LabeledSlider::valueChanged, this, [this] { sl_cai_stateChanged(); });
    connect(sl_cai, &LabeledSlider::sliderReleased, this, [this] { sl_cai_stateChanged(); });
    connect(tf_cai, &QLineEdit::returnPressed, this, [this] { tf_cai_actionPerformed(); });
    connect(rb_above, &QRadioButton::clicked, this, [this] { recount(); });
    connect(rb_below, &QRadioButton::clicked, this, [this] { recount(); });
    connect(sl_basesize, &LabeledSlider::valueChanged, this,
            [this] { sl_basesize_stateChanged(); });
    // toggled also fires when code changes the box, clicked does not. Dependent widgets therefore
    // follow toggled, and one box can uncheck the other without setting off its click handler.
    connect(cb_spot, &QCheckBox::toggled, this, [this](bool on) { combo_method->setEnabled(on); });
    connect(cb_spot, &QCheckBox::clicked, this, [this] { cb_spot_actionPerformed(); });
    connect(cb_color, &QCheckBox::toggled, this, [this](bool on) {
        jLabel3->setEnabled(on);
        tf_color_string->setEnabled(on);
    });
    connect(cb_color, &QCheckBox::clicked, this, [this] { cb_color_actionPerformed(); });
    connect(b_ngroup, &QPushButton::clicked, this, [this] { b_ngroup_actionPerformed(); });
}

void CodonUsagePanel::resetThreshold()
{
    tf_cai->setText(QStringLiteral("0.5"));
    tf_cai->selectAll();
    QApplication::beep();
}

double CodonUsagePanel::threshold()
{
    double t = 0.0;
    if (numtext::parseDouble(tf_cai->text(), &t))
        return t;
    resetThreshold();
    return 0.5;
}

std::vector<ProteinPtr> CodonUsagePanel::selectedProteins()
{
    std::vector<ProteinPtr> out;
    GUIMaster *g = guiOf(master);
    ProteinGroupElement *all = g ? g->getAllProteins() : nullptr;
    if (!all)
        return out;
    const double t = threshold();
    const bool above = rb_above->isChecked();
    for (const ProteinPtr &p : *all) {
        const double c = p->getSignal();
        // Strict on both sides: at a threshold of 0.5 a protein with exactly 0.5 is in neither
        // selection.
        if (above ? c > t : c < t)
            out.push_back(p);
    }
    return out;
}

void CodonUsagePanel::recount()
{
    const double t = threshold();
    int k = 0, total = 0;
    GUIMaster *g = guiOf(master);
    if (ProteinGroupElement *all = g ? g->getAllProteins() : nullptr) {
        if (counted != all) {
            disconnect(countedReset);
            counted = all;
            // Many changes in a row (a list filled protein by protein)
            // give one recount.
            countedReset = connect(all, &QAbstractItemModel::modelReset, this, [this] {
                if (!isVisible() || recountDue)
                    return;
                recountDue = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        recountDue = false;
                        if (isVisible())
                            recount();
                    },
                    Qt::QueuedConnection);
            });
        }
        total = all->size();
        for (const ProteinPtr &p : *all)
            if (static_cast<double>(p->getSignal()) > t)
                ++k;
    }
    if (rb_above->isChecked())
        l_count->setText(QString::number(k) + QStringLiteral(" proteins with CAI above ") +
                         tf_cai->text());
    else
        l_count->setText(QString::number(total - k) + QStringLiteral(" proteins with CAI below ") +
                         tf_cai->text());
}

void CodonUsagePanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    recount();
}

void CodonUsagePanel::sl_cai_stateChanged()
{
    const QString v = numtext::doubleToString(sl_cai->value() / 100.0);
    if (!keepTypedText)
        tf_cai->setText(v);
    rb_above->setText(QStringLiteral("above CAI ") + v);
    rb_below->setText(QStringLiteral("below CAI ") + v);
    if (!sl_cai->isSliderDown())
        recount();
}

void CodonUsagePanel::tf_cai_actionPerformed()
{
    double t = 0.0;
    if (!numtext::parseDouble(tf_cai->text(), &t)) {
        resetThreshold();
        return;
    }
    // The slider shows the typed threshold rounded to hundredths; the field
    // keeps what was typed, and the count uses it.
    keepTypedText = true;
    const int before = sl_cai->value();
    sl_cai->setValue(numtext::toInt(std::floor(t * 100.0 + 0.5)));
    if (sl_cai->value() == before)
        sl_cai_stateChanged();
    keepTypedText = false;
}

bool CodonUsagePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tf_cai) {
        if (event->type() == QEvent::FocusOut) {
            double t = 0.0;
            if (!numtext::parseDouble(tf_cai->text(), &t)) {
                resetThreshold();
                // The focus stays in the field until it holds a number.
                QTimer::singleShot(0, tf_cai, [f = tf_cai] { f->setFocus(); });
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            tf_cai->selectAll();
        }
    }
    return QWidget::eventFilter(watched, event);
}

std::int16_t CodonUsagePanel::sizeMethod() const
{
    // Matched by the shown text, so the combo entries and these names must change together; Linear
    // or no entry gives 0.
    const QString m = combo_method->currentText();
    if (m == QLatin1String("Square"))
        return 1;
    if (m == QLatin1String("Exponential"))
        return 2;
    return 0;
}

void CodonUsagePanel::sl_basesize_stateChanged()
{
    if (!cb_spot->isChecked() || !master)
        return;
    // OK_Apply switches this off at its start, so it has to be turned on again here for spot sizes
    // to show.
    master->setArrayDataVisualisation(true);
    master->setSpotSizeVisualisationMethod(sizeMethod(),
                                           static_cast<std::int16_t>(sl_basesize->value()));
    if (GUIMaster *g = guiOf(master))
        g->gelRepaint();
}

void CodonUsagePanel::cb_spot_actionPerformed()
{
    const bool on = cb_spot->isChecked();
    combo_method->setEnabled(on);
    sl_basesize->setEnabled(on);
    // Size and colour exclude each other, but both may be off. The uncheck reaches the colour
    // widgets through toggled.
    if (on)
        cb_color->setChecked(false);
}

void CodonUsagePanel::cb_color_actionPerformed()
{
    const bool on = cb_color->isChecked();
    jLabel3->setEnabled(on);
    tf_color_string->setEnabled(on);
    if (on)
        cb_spot->setChecked(false);
}

void CodonUsagePanel::b_ngroup_actionPerformed()
{
    const std::vector<ProteinPtr> list = selectedProteins();
    if (master)
        master->newGroup(this, list);
}

void CodonUsagePanel::Cancel()
{
    // A change of value sends valueChanged, and sl_basesize_stateChanged then hands the saved size
    // to the master if spot size is on.
    sl_basesize->setValue(basesize_backup);
}

void CodonUsagePanel::OK_Apply()
{
    if (!master)
        return;
    GUIMaster *g = guiOf(master);
    // Both displays go off first, so a box that is now unchecked needs no step of its own.
    master->setArrayDataVisualisation(false);
    master->setCAIColorBarEnabled(false);
    // Non-null groups imply a non-null g, so the blocks below use g unchecked.
    ProteinGroup *groups = g ? g->getGroups() : nullptr;
    if (groups && groups->getSystemGroup(CAI_GROUP)) {
        // Proteins hidden by an earlier call are shown again while the group still lists them;
        // after its removal nothing here would find them.
        for (const auto &sg : groups->getSystemGroups())
            if (sg->getGroupName() == CAI_GROUP)
                for (const ProteinPtr &p : *sg)
                    p->setVisible(true);
        groups->removeSystemGroup(CAI_GROUP);
        g->upadateVisibleProteins();
    }
    if (cb_hide->isChecked() && groups) {
        auto hidden = std::make_shared<ProteinGroupElement>(CAI_GROUP, selectedProteins());
        hidden->setColor(QColor(Qt::black));
        hidden->setTransparency(1.0f);
        hidden->updateSignal();
        hidden->setVisible(false);
        groups->getSystemGroups().push_back(hidden);
        g->upadateVisibleProteins();
    }
    if (cb_spot->isChecked())
        sl_basesize_stateChanged();
    if (cb_color->isChecked()) {
        // A null map leaves the previous one in place, and the colour bar stays off as set above.
        if (ColorMapPtr m =
                makeColorRange(this, tf_color_string->text(), 1000, 0.0f, 1.0f, QString())) {
            map = m;
            color_bar->setColorMap(map);
            update();
            master->setColorMap(map);
            master->setCAIColorBarEnabled(true);
            if (g)
                g->upadateVisibleProteins();
        }
    }
    // Needed even with both boxes off, to draw the gel without the earlier size, colour or hidden
    // group.
    if (g)
        g->gelRepaint();
}

} // namespace pelnora
