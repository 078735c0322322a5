#pragma once
// The "Codon Usage" tab of the protein settings dialog. It works on each
// protein's codon adaptation index (its "CAI" signal): a threshold chosen
// with a slider or typed, the number of proteins above or below it, hiding
// those proteins (through the hidden system group "CAI-group"), grouping
// them, spot sizes that grow with the CAI and a colour range over the CAI.

#include "dialogs/DialogElement.h"
#include "model/ColorMap.h"
#include "model/Protein.h"

#include <QStringList>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pelnora
{

class ColorBar;
class LabeledSlider;
class ProteinSettingsMaster;

class CodonUsagePanel : public QWidget, public DialogElement
{
    Q_OBJECT

  public:
    // The name of the system group that hides the selected proteins.
    static const QString CAI_GROUP;

    explicit CodonUsagePanel(ProteinSettingsMaster *master, QWidget *parent = nullptr);
    // Only the widgets: no main window, the texts as first built.
    CodonUsagePanel();
    ~CodonUsagePanel() override;

    void OK() override { OK_Apply(); }
    void Apply() override { OK_Apply(); }
    // Returns the base-size slider to its value when the panel was built.
    void Cancel() override;

    // The threshold typed in the field; a text that is not a number is
    // replaced by "0.5" (with a beep) and 0.5 is used.
    double threshold();
    // The proteins above (or below) the threshold, in list order; equal
    // values and undefined CAIs are never selected.
    std::vector<ProteinPtr> selectedProteins();
    // Recounts and updates the count label.
    void recount();

    // Handlers.
    void sl_cai_stateChanged();
    void tf_cai_actionPerformed();
    void sl_basesize_stateChanged();
    void cb_spot_actionPerformed();
    void cb_color_actionPerformed();
    void b_ngroup_actionPerformed();

    std::int16_t getVismethodBackup() const { return vismethod_backup; }
    std::int16_t getBasesizeBackup() const { return basesize_backup; }
    ColorMapPtr getMap() const { return map; }

    LabeledSlider *sl_cai = nullptr;
    QLineEdit *tf_cai = nullptr;
    QLabel *l_count = nullptr;
    QRadioButton *rb_above = nullptr;
    QRadioButton *rb_below = nullptr;
    QCheckBox *cb_hide = nullptr;
    QPushButton *b_ngroup = nullptr;
    QCheckBox *cb_spot = nullptr;
    QComboBox *combo_method = nullptr;
    LabeledSlider *sl_basesize = nullptr;
    QCheckBox *cb_color = nullptr;
    QLabel *jLabel3 = nullptr;
    QLineEdit *tf_color_string = nullptr;
    ColorBar *color_bar = nullptr;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The count follows the proteins loaded since the tab was last shown.
    void showEvent(QShowEvent *event) override;

  private:
    void jbInit();
    void OK_Apply();
    // Puts "0.5" into the threshold field, selected, with a beep.
    void resetThreshold();
    // The size method of the drop-down: 0 linear, 1 square, 2 exponential.
    std::int16_t sizeMethod() const;

    ProteinSettingsMaster *master;
    QButtonGroup *buttonGroup = nullptr;
    ColorMapPtr map;
    std::int16_t vismethod_backup = 0;
    std::int16_t basesize_backup = 0;
    // Set while Enter moves the slider, so that the typed text stays.
    bool keepTypedText = false;
    // The list last counted; a reset of it while the tab shows recounts.
    QPointer<QObject> counted;
    QMetaObject::Connection countedReset;
    bool recountDue = false;
};

} // namespace pelnora
