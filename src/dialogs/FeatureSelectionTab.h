#pragma once
// The common shape of the membrane-protein and signal-peptide tabs of the
// protein settings dialog: a list of the proteins that have the feature,
// and three mutually exclusive operations on it - hide them, give them one
// colour, or colour the gel by the feature through a colour range - plus a
// command that makes a group of them.

#include "dialogs/DialogElement.h"
#include "model/ColorMap.h"
#include "model/Protein.h"

#include <QColor>
#include <QWidget>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pelnora
{

class ColorBar;
class GUIMaster;
class ProteinGroupElement;
class ProteinSettingsMaster;

// Builds a colour range of count colours from the key-colour letters over
// min..max. When the map cannot be built - no colours (count below 1) or
// letters the map does not know - shows a message over parent and returns
// null; emptyText is the message for a count below 1.
ColorMapPtr makeColorRange(QWidget *parent, const QString &letters, int count, float min, float max,
                           const QString &emptyText);

// Shows colour c as the background of the widget (a colour swatch).
void setSwatchColor(QWidget *swatch, const QColor &c);

class FeatureSelectionTab : public QWidget, public DialogElement
{
    Q_OBJECT

  public:
    ~FeatureSelectionTab() override;

    // OK and Apply rebuild the list and run the selected operation; Cancel
    // changes nothing (earlier effects stay).
    void OK() override { Ok_Apply(); }
    void Apply() override { Ok_Apply(); }
    void Cancel() override {}

    // Sets the colour of every protein in the current list.
    void setColor(const QColor &c);
    // Enables or disables the operation check boxes.
    virtual void setButtonsEnabled(bool on);

    const std::vector<ProteinPtr> &getList() const { return mProteins; }
    bool isHidden() const { return isPhided; }
    // The colour that "Set color" gives.
    QColor getSwatchColor() const { return swatch; }

    // Check-box coupling (public so that tests can drive it like clicks).
    void button_hide_membrane_actionPerformed();
    void button_setColor_actionPerformed();
    void button_setrange_actionPerformed();
    void button_color_choose_actionPerformed();
    void button_group_actionPerformed();

    QCheckBox *button_hide_membrane = nullptr;
    QCheckBox *button_setColor = nullptr;
    QPushButton *button_color_choose = nullptr;
    QCheckBox *button_setrange = nullptr;
    QLabel *label_colorstring = nullptr;
    QLineEdit *color_string = nullptr;
    ColorBar *colorBar = nullptr;
    QPushButton *button_group = nullptr;

  protected:
    // Builds the shared widgets; hideText is the hide check box's text,
    // clearAlways whether the hide and range clicks clear the other
    // operations also when they unselect their box.
    FeatureSelectionTab(ProteinSettingsMaster *master, const QString &hideText,
                        const QString &groupText, int previewColors, bool clearAlways,
                        QWidget *parent);

    // Rebuilds mProteins (and undoes an earlier hide).
    virtual void rebuildList() = 0;
    virtual void setColorBarEnabled(bool on) = 0;
    // The colour range of the feature, or null after a message.
    virtual ColorMapPtr colorRange() = 0;
    // Runs after the selected operation.
    virtual void afterApply() {}
    // Shows the chosen colour on the swatch.
    virtual void showSwatch() = 0;
    // The "Set color" state changed.
    virtual void setColorToggled(bool on);

    void Ok_Apply();
    GUIMaster *gui() const;

    ProteinSettingsMaster *master;
    ProteinGroupElement *proteins = nullptr;
    std::vector<ProteinPtr> mProteins;
    bool isPhided = false;
    QColor swatch = QColor(Qt::black);

  private:
    void setrangeToggled(bool on);
    bool clearAlways;
};

} // namespace pelnora
