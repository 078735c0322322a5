/*
 * Lets a test check both the order and the arguments of the dialog's calls by comparing one list
 * of strings. Setters append a short text to the log, and a few also keep the value where text
 * would not be enough. The getters answer from fixed numbers or from the last value set.
 */
#pragma once
// The main window as the protein settings dialog sees it: the model objects
// of StubMaster, and a log of every call that changes the display.

#include "common/StubMaster.h"
#include "dialogs/ProteinSettingsMaster.h"
#include "model/Protein.h"

#include <QStringList>
#include <vector>

class SettingsStub : public StubMaster, public pelnora::ProteinSettingsMaster
{
  public:
    // The stub is its own GUI master, so calls made through either interface end up in the same
    // log, in the order they came.
    pelnora::GUIMaster *getGUIMaster() override { return this; }
    void newGroup(QObject *, const std::vector<pelnora::ProteinPtr> &list) override
    {
        // The log notes only that a group was made; its proteins are kept here, one list per call.
        newGroups.push_back(list);
        log << QStringLiteral("newGroup");
    }
    void setColorMap(pelnora::ColorMapPtr m) override
    {
        map = m;
        log << QStringLiteral("map");
    }
    void setMembraneColorBarEnabled(bool on) override
    {
        // A bool is written as a number: true gives "membrane:1", false "membrane:0".
        log << QStringLiteral("membrane:%1").arg(on);
    }
    void setSignalColorBarEnabled(bool on) override
    {
        // Kept as well as logged, so isSignalFunctionsActive answers with the last value set.
        signalActive = on;
        log << QStringLiteral("signal:%1").arg(on);
    }
    void setCAIColorBarEnabled(bool on) override { log << QStringLiteral("cai:%1").arg(on); }
    bool isSignalFunctionsActive() const override { return signalActive; }
    void setSpotSizeVisualisationMethod(std::int16_t method, std::int16_t size) override
    {
        log << QStringLiteral("size:%1,%2").arg(method).arg(size);
    }
    // Fixed, like the base size below: a value passed to setSpotSizeVisualisationMethod is logged
    // but never read back.
    std::int16_t getSpotSizeVisualisationMethod() const override { return 2; }
    std::int16_t getSpotSizeVisualisationBaseSize() const override { return 3; }
    void setArrayDataVisualisation(bool on) override
    {
        log << QStringLiteral("arrayvis:%1").arg(on);
    }
    void setArrayExperiment1Parameter(const QColor &c, float t) override
    {
        // The colour is written as #rrggbb, so red with 1.5 gives "e1:#ff0000,1.5".
        log << QStringLiteral("e1:%1,%2").arg(c.name()).arg(t);
    }
    void setArrayExperiment1Enabled(bool on) override { log << QStringLiteral("e1on:%1").arg(on); }
    void setArrayExperiment2Parameter(const QColor &c, float t) override
    {
        log << QStringLiteral("e2:%1,%2").arg(c.name()).arg(t);
    }
    void setArrayExperiment2Enabled(bool on) override { log << QStringLiteral("e2on:%1").arg(on); }
    void upadateVisibleProteins() override { log << QStringLiteral("update"); }
    void gelRepaint() override { log << QStringLiteral("repaint"); }

    // Loaded proteins.
    pelnora::ProteinPtr add(const QString &shortName)
    {
        // The caller gets the same pointer that goes into all, so a test can go on working with
        // the protein it added.
        auto p = std::make_shared<pelnora::Protein>(shortName + QStringLiteral(" protein"),
                                                    shortName, QStringLiteral("mkvlaagiiglll"));
        all.add(p);
        return p;
    }

    QStringList log;
    pelnora::ColorMapPtr map;
    bool signalActive = false;
    std::vector<std::vector<pelnora::ProteinPtr>> newGroups;
};
