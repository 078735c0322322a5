#pragma once
// The interfaces through which other windows, importers and workers reach the
// main window without holding its concrete type. simpleMaster serves the gel,
// the calculators and the importers; GUIMaster adds list and info access,
// folders, the busy counter and the frame; GUINETMaster adds the proxy.
//
// Implementations run every call on the GUI thread; a worker may call them
// from its own thread and the call is handed over (see base/GuiThread.h).

#include "model/Protein.h"

#include <QPoint>
#include <QString>
#include <cstdint>

class QObject;

namespace pelnora {

class CombiList;
class ProteinGroup;
class ProteinGroupElement;
class ProteinImport;

class simpleMaster {
  public:
    virtual ~simpleMaster() = default;
    virtual CombiList *getVisibleProteins() = 0;
    virtual ProteinGroup *getGroups() = 0;
    virtual ProteinGroupElement *getAllProteins() = 0;
    virtual void gelRepaint() = 0;
    // The group form of an import: the proteins become a new group of this name.
    virtual void fireImport(ProteinImport *source, const QString &name) = 0;
    // The standard form of an import.
    virtual void fireImport(ProteinImport *source) = 0;
};

class GUIMaster : public simpleMaster {
  public:
    virtual void upadateVisibleProteins() = 0;
    // Shows the protein pop-up menu at pos on the source component, when the
    // source is one.
    virtual void showProteinMenu(QObject *source, const QPoint &pos) = 0;
    virtual void setRcOut(const QString &file) = 0;
    virtual void setRcIn(const QString &file) = 0;
    virtual void setProteinInfo(const ProteinPtr &protein, QObject *ignored) = 0;
    virtual void lockGUI(bool on) = 0;
    virtual QString getRcOut() const = 0;
    virtual QString getRcIn() const = 0;
    // The protein list widget and the enclosing frame, as objects so that
    // code without widgets can pass them on as the parent of a box; widget
    // code casts them with qobject_cast<QWidget *>.
    virtual QObject *getProteinList() = 0;
    virtual QObject *getFrame() = 0;
};

class GUINETMaster : public GUIMaster {
  public:
    virtual QString getProxy() const = 0;
    virtual std::int32_t getProxyPort() const = 0;
    virtual void setProxy(const QString &host, std::int32_t port) = 0;
};

} // namespace pelnora
