#pragma once
// The part of the main window that the protein settings dialog and its tabs
// use beyond GUIMaster: group creation with a name prompt, the colour bar and
// its three mutually exclusive feature colourings (enabling one disables the
// other two), and the gel's spot-size and microarray display.

#include "model/ColorMap.h"
#include "model/Protein.h"

#include <QColor>
#include <cstdint>
#include <vector>

class QObject;

namespace pelnora
{

class GUIMaster;

class ProteinSettingsMaster
{
  public:
    virtual ~ProteinSettingsMaster() = default;

    // The main window as the rest of the program sees it.
    virtual GUIMaster *getGUIMaster() = 0;
    // Asks for a group name (parent owns the box) and makes a group of list.
    virtual void newGroup(QObject *parent, const std::vector<ProteinPtr> &list) = 0;

    virtual void setColorMap(ColorMapPtr map) = 0;
    virtual void setMembraneColorBarEnabled(bool on) = 0;
    virtual void setSignalColorBarEnabled(bool on) = 0;
    virtual void setCAIColorBarEnabled(bool on) = 0;
    virtual bool isSignalFunctionsActive() const = 0;

    virtual void setSpotSizeVisualisationMethod(std::int16_t method, std::int16_t baseSize) = 0;
    virtual std::int16_t getSpotSizeVisualisationMethod() const = 0;
    virtual std::int16_t getSpotSizeVisualisationBaseSize() const = 0;
    virtual void setArrayDataVisualisation(bool on) = 0;
    virtual void setArrayExperiment1Parameter(const QColor &color, float transparency) = 0;
    virtual void setArrayExperiment1Enabled(bool on) = 0;
    virtual void setArrayExperiment2Parameter(const QColor &color, float transparency) = 0;
    virtual void setArrayExperiment2Enabled(bool on) = 0;
};

} // namespace pelnora
