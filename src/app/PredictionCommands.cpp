#include "app/PredictionCommands.h"

#include "app/ScreenCentre.h"
#include "dialogs/ProteinSettingDialog.h"
#include "dialogs/pKsMWSettings.h"
#include "gel/ColorBar.h"
#include "gel/PrintableGelPanel.h"
#include "gel/gel.h"

namespace pelnora
{

PredictionCommands::PredictionCommands(Parts parts, QObject *parent)
    : QObject(parent), parts(std::move(parts))
{
}

PredictionCommands::~PredictionCommands() = default;

void PredictionCommands::proteinSettings(int code)
{
    if (!sDialog)
        sDialog = new ProteinSettingDialog(QStringLiteral("Protein Settings"), false, this);
    sDialog->setActivePanel(code);
    sDialog->adjustSize();
    const QPoint c = screenCentre();
    sDialog->move(c.x() - sDialog->width() / 2, c.y() - sDialog->height() / 2);
    sDialog->show();
    sDialog->raise();
}

void PredictionCommands::reloadAminoAcidTable()
{
    if (sDialog)
        sDialog->pKsMWSettings1->reload();
}

void PredictionCommands::newGroup(QObject *parent, const std::vector<ProteinPtr> &list)
{
    if (parts.askForGroup)
        parts.askForGroup(parent, list);
}

// ---------------------------------------------------------------------------
// Colour bar and feature colouring

void PredictionCommands::setColorMap(ColorMapPtr map)
{
    parts.colorbar->setColorMap(map);
    if (gel *g = parts.gel->getGel())
        g->setMembraneColorMap(map);
}

void PredictionCommands::setFeature(Feature f, bool on)
{
    bool &flag = f == Feature::Membrane ? membrane : f == Feature::Signal ? signal : cai;
    if (on) {
        membrane = signal = cai = false;
        flag = true;
    }
    if (gel *g = parts.gel->getGel()) {
        if (f == Feature::Membrane)
            g->colorMembrane(on);
        else if (f == Feature::Signal)
            g->colorSignal(on);
        else
            g->colorCAI(on);
    }
    flag = on;
    parts.colorbar->setVisible(membrane || signal || cai);
    if (parts.repaint)
        parts.repaint();
}

void PredictionCommands::setMembraneColorBarEnabled(bool on)
{
    setFeature(Feature::Membrane, on);
}

void PredictionCommands::setSignalColorBarEnabled(bool on)
{
    setFeature(Feature::Signal, on);
}

void PredictionCommands::setCAIColorBarEnabled(bool on)
{
    setFeature(Feature::CAI, on);
}

void PredictionCommands::importedHelices(int maxHelices)
{
    if (membrane)
        parts.colorbar->setColorMapMaximum(static_cast<float>(maxHelices));
}

// ---------------------------------------------------------------------------
// Gel display

void PredictionCommands::setSpotSizeVisualisationMethod(std::int16_t method, std::int16_t baseSize)
{
    if (gel *g = parts.gel->getGel())
        g->setSpotSizeVisualisationMethod(method, baseSize);
}

std::int16_t PredictionCommands::getSpotSizeVisualisationMethod() const
{
    gel *g = parts.gel->getGel();
    return g ? g->getSpotSizeVisualisationMethod() : 0;
}

std::int16_t PredictionCommands::getSpotSizeVisualisationBaseSize() const
{
    gel *g = parts.gel->getGel();
    return g ? g->getSpotSizeVisualisationBaseSize() : 0;
}

void PredictionCommands::setArrayDataVisualisation(bool on)
{
    if (gel *g = parts.gel->getGel())
        g->setArrayDataVisualisation(on);
}

void PredictionCommands::setArrayExperiment1Parameter(const QColor &color, float transparency)
{
    if (gel *g = parts.gel->getGel()) {
        g->setSpotcolor_e1(color);
        g->setTransparency_e1(transparency);
    }
}

void PredictionCommands::setArrayExperiment1Enabled(bool)
{
    if (gel *g = parts.gel->getGel())
        g->setEnableE1(true);
}

void PredictionCommands::setArrayExperiment2Parameter(const QColor &color, float transparency)
{
    if (gel *g = parts.gel->getGel()) {
        g->setSpotcolor_e2(color);
        g->setTransparency_e2(transparency);
    }
}

void PredictionCommands::setArrayExperiment2Enabled(bool)
{
    if (gel *g = parts.gel->getGel())
        g->setEnableE2(true);
}

} // namespace pelnora
