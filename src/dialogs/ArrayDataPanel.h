#pragma once
// The "Array Data" tab of the protein settings dialog: a colour and a
// transparency for each of the two microarray experiments, handed to the
// main window, which makes the gel draw the experiments' values with them.

#include "dialogs/DialogElement.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QPushButton;

namespace pelnora
{

class LabeledSlider;
class ProteinSettingsMaster;

class ArrayDataPanel : public QWidget, public DialogElement
{
    Q_OBJECT

  public:
    // The signal names of the two experiments.
    static const QString EXPERIMENT1;
    static const QString EXPERIMENT2;

    explicit ArrayDataPanel(ProteinSettingsMaster *master, QWidget *parent = nullptr);
    ~ArrayDataPanel() override;

    // Hands both experiments' colour and transparency to the main window and
    // switches both on, unless the tab is disabled.
    void Apply() override;
    void OK() override { Apply(); }
    void Cancel() override {}

    // Enables or disables the tab with its buttons and sliders.
    void setEnabled(bool on);

    QColor getColor1() const { return color1; }
    QColor getColor2() const { return color2; }

    void b_color_e1_actionPerformed();
    void b_color_e2_actionPerformed();

    QLabel *l_color_e1 = nullptr;
    QLabel *l_color_e2 = nullptr;
    QPushButton *b_color_e1 = nullptr;
    QPushButton *b_color_e2 = nullptr;
    LabeledSlider *sl_trans_e1 = nullptr;
    LabeledSlider *sl_trans_e2 = nullptr;

  private:
    void jbInit();
    void chooseColor(QColor &color, QLabel *swatch);

    ProteinSettingsMaster *master;
    QColor color1 = QColor(Qt::black);
    QColor color2 = QColor(Qt::black);
};

} // namespace pelnora
