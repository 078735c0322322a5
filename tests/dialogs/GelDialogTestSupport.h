#pragma once
// The main window as the gel dialogs see it: a gel panel over a visible list
// inside a container, a colour bar, the running-time slider, the last output
// location and the window list, with every call recorded.

#include "base/Prompter.h"
#include "dialogs/GelDialogMaster.h"
#include "gel/ColorBar.h"
#include "gel/GelPanel.h"
#include "gel/gel.h"
#include "model/ColorMap.h"
#include "model/Protein.h"

#include <QCoreApplication>
#include <QList>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "common/StubMaster.h"

class GelDialogHost : public StubMaster, public pelnora::GelDialogMaster
{
  public:
    GelDialogHost() : bar(std::make_shared<pelnora::ColorMap>(QStringLiteral("rg"), 100))
    {
        auto *layout = new QVBoxLayout(&container);
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new pelnora::GelPanel(this, &container);
        layout->addWidget(panel);
        container.resize(640, 480);
        layout->activate();
        panel->doLayout();
    }

    pelnora::gel *gel() const { return panel->getGel(); }

    // A protein at a pI and MW (daltons).
    pelnora::ProteinPtr add(float pI, float MW)
    {
        auto p = std::make_shared<pelnora::Protein>(QStringLiteral("p"), pI, MW);
        visible->addAll({p});
        return p;
    }

    void setSlider(int value) override { sliders.append(value); }
    pelnora::ColorBar *getColorbar() const override
    {
        return const_cast<pelnora::ColorBar *>(&bar);
    }
    QString getRcOut() const override { return rcOut; }
    void setRcOut(const QString &file) override { rcOut = file; }
    void removeDialog(QWidget *dialog) override { removed.append(dialog); }

    QWidget container;
    pelnora::GelPanel *panel = nullptr;
    pelnora::ColorBar bar;
    QList<int> sliders;
    QString rcOut;
    QList<QWidget *> removed;
};

// Whether the only box shown was this error message.
inline bool onlyError(pelnora::ScriptedPrompter &p, const char *text, const char *title)
{
    return p.shown.size() == 1 && p.shown[0].kind == QLatin1String("message") &&
           p.shown[0].text == QLatin1String(text) && p.shown[0].title == QLatin1String(title) &&
           p.shown[0].icon == pelnora::Prompter::Icon::Error;
}

// Deletes the dialogs that closed themselves.
inline void deleteClosed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
