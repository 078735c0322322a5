#pragma once
// The "Signal Peptides" tab of the protein settings dialog: the proteins with
// a cleavage probability of at least 0.5 are hidden, coloured, coloured
// through a range by that probability, or made into a group; "Correct
// position on gel" plots them at their mature pI and MW.

#include "dialogs/FeatureSelectionTab.h"

namespace pelnora
{

class SignalDialog : public FeatureSelectionTab
{
    Q_OBJECT

  public:
    // The smallest cleavage probability of a signal protein.
    static constexpr float THRESHOLD = 0.5f;

    explicit SignalDialog(ProteinSettingsMaster *master, QWidget *parent = nullptr);
    ~SignalDialog() override;

    // Rebuilds the list of signal proteins (first undoing an earlier hide or
    // position correction) and returns it.
    const std::vector<ProteinPtr> &getSignalProteins();
    void setButtonsEnabled(bool on) override;

    QCheckBox *button_recalculate = nullptr;

  protected:
    void rebuildList() override { getSignalProteins(); }
    void setColorBarEnabled(bool on) override;
    ColorMapPtr colorRange() override;
    void afterApply() override;
    void showSwatch() override;

  private:
    void jbInit();
};

} // namespace pelnora
