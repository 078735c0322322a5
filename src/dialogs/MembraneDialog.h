#pragma once
// The "Membrane Proteins" tab of the protein settings dialog: the proteins
// with at least the required number of predicted transmembrane helices are
// hidden, coloured, coloured through a range by their helix count, or made
// into a group.

#include "dialogs/FeatureSelectionTab.h"

class QLabel;
class QLineEdit;

namespace pelnora
{

class MembraneDialog : public FeatureSelectionTab
{
    Q_OBJECT

  public:
    explicit MembraneDialog(ProteinSettingsMaster *master, QWidget *parent = nullptr);
    ~MembraneDialog() override;

    // max_tmhelices = the largest helix count of the loaded proteins (0 when
    // none has a prediction); returns it.
    int maxTMHelices();
    int getMaxTMHelices() const { return max_tmhelices; }
    // The required helix count typed; a text that is not an integer shows a
    // message and gives 1.
    int getMinHelices();
    // Rebuilds the list of membrane proteins (first making a hidden list
    // visible again) and returns it.
    const std::vector<ProteinPtr> &getMembraneProteins();

    QLineEdit *nr_helices = nullptr;
    QLabel *label_color = nullptr;

  protected:
    void rebuildList() override { getMembraneProteins(); }
    void setColorBarEnabled(bool on) override;
    ColorMapPtr colorRange() override;
    void showSwatch() override;
    void setColorToggled(bool on) override;

  private:
    void jbInit();

    int max_tmhelices = 0;
};

} // namespace pelnora
