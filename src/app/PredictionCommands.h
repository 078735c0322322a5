#pragma once
// PredictionCommands: the main window's prediction and recalculation side -
// the protein settings dialog (membrane helices, signal peptides, codon
// usage, the amino-acid table that pI and MW are recalculated from), the
// colour bar with its three mutually exclusive feature colourings, and the
// gel's spot-size and microarray display. It is the ProteinSettingsMaster of
// that dialog and its tabs, and sees the main window only as a GUIMaster
// and through the functions handed to it.

#include "dialogs/ProteinSettingsMaster.h"

#include <QObject>
#include <functional>

namespace pelnora
{

class ColorBar;
class PrintableGelPanel;
class ProteinSettingDialog;

class PredictionCommands : public QObject, public ProteinSettingsMaster
{
    Q_OBJECT

  public:
    struct Parts {
        GUIMaster *master = nullptr;
        PrintableGelPanel *gel = nullptr;
        ColorBar *colorbar = nullptr;
        // Asks for a group name over parent and makes the group.
        std::function<void(QObject *, const std::vector<ProteinPtr> &)> askForGroup;
        // Repaints the window after a colouring changed.
        std::function<void()> repaint;
    };

    explicit PredictionCommands(Parts parts, QObject *parent = nullptr);
    ~PredictionCommands() override;

    // Shows the protein settings dialog (made on first use) at the tab of
    // the code (ProteinSettingDialog::MEMBRANE, SIGNAL, CAI).
    void proteinSettings(int code);
    ProteinSettingDialog *getProteinSettingDialog() const { return sDialog; }
    // The amino-acid table may have changed (a loaded project brings its own).
    void reloadAminoAcidTable();

    // ProteinSettingsMaster
    GUIMaster *getGUIMaster() override { return parts.master; }
    void newGroup(QObject *parent, const std::vector<ProteinPtr> &list) override;
    void setColorMap(ColorMapPtr map) override;
    void setMembraneColorBarEnabled(bool on) override;
    void setSignalColorBarEnabled(bool on) override;
    void setCAIColorBarEnabled(bool on) override;
    bool isSignalFunctionsActive() const override { return signal; }
    void setSpotSizeVisualisationMethod(std::int16_t method, std::int16_t baseSize) override;
    std::int16_t getSpotSizeVisualisationMethod() const override;
    std::int16_t getSpotSizeVisualisationBaseSize() const override;
    void setArrayDataVisualisation(bool on) override;
    void setArrayExperiment1Parameter(const QColor &color, float transparency) override;
    void setArrayExperiment1Enabled(bool on) override;
    void setArrayExperiment2Parameter(const QColor &color, float transparency) override;
    void setArrayExperiment2Enabled(bool on) override;

    bool isMembraneFunctionsActive() const { return membrane; }
    bool isCAIFunctionsActive() const { return cai; }
    // After a standard import: the colour bar's maximum is the largest helix
    // count while membrane colouring is on.
    void importedHelices(int maxHelices);

  private:
    enum class Feature { Membrane, Signal, CAI };
    void setFeature(Feature f, bool on);

    Parts parts;
    ProteinSettingDialog *sDialog = nullptr;
    bool signal = false;
    bool membrane = false;
    bool cai = false;
};

} // namespace pelnora
