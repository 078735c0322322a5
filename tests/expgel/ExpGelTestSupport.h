#pragma once
// A stand-in for the experimental gel window in the view tests: the main
// window's model objects, a protein list sorted by short name over all
// proteins, a record of the group imports, and a calibration over five
// landmarks on a 1000 x 800 image (pI linear along x, MW logarithmic along y).

#include "calibration/RegressionBean.h"
#include "common/StubMaster.h"
#include "expgel/Statusbar.h"
#include "expgel/ZoomPanel.h"
#include "expgel/expGelPanel.h"
#include "expgel/expGelPanelEvents.h"
#include "gel/CombiListSorter.h"
#include "gel/DragDropProtList.h"
#include "model/Protein.h"
#include "model/ProteinImport.h"

#include <QApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <cmath>
#include <memory>
#include <vector>

namespace pelnora::testing
{

inline ProteinPtr protein(const QString &shortName, float pI, float mw)
{
    auto p = std::make_shared<Protein>(QStringLiteral("name of ") + shortName, pI, mw);
    p->setShortName(shortName);
    return p;
}

// Image pixels of the calibration the landmarks follow.
inline int columnOf(double pI)
{
    return static_cast<int>(std::floor(10.0 + 50.0 * pI + 0.5));
}
inline int rowOf(double mw)
{
    return static_cast<int>(std::floor(2500.0 - 200.0 * std::log(mw) + 0.5));
}

class ExpMaster : public StubMaster
{
  public:
    struct Import {
        QString name;
        std::vector<ProteinPtr> proteins;
    };

    ExpMaster() : sorter(&all) { list.setModel(&sorter); }

    // Proteins shown on the overlay and offered in the protein list.
    void setProteins(const std::vector<ProteinPtr> &proteins)
    {
        visible->clearList();
        visible->addAll(proteins);
        all.clearList();
        all.addAll(proteins);
    }
    // Selects the list row showing p (none for null).
    void select(const ProteinPtr &p)
    {
        list.selectionModel()->clearSelection();
        for (int r = 0; r < sorter.rowCount(); ++r)
            if (sorter.getObjectAt(r) == p)
                list.selectionModel()->select(sorter.index(r, 0), QItemSelectionModel::Select);
    }

    QObject *getProteinList() override { return &list; }
    void fireImport(ProteinImport *source, const QString &name) override
    {
        imports.push_back(Import{name, source ? source->getList() : std::vector<ProteinPtr>{}});
    }

    CombiListSorter sorter;
    DragDropProtList list;
    std::vector<Import> imports;
};

// Five landmarks with a little scatter around the calibration, so that the
// bands have width.
inline QList<Spot> fiveLandmarks(std::vector<ProteinPtr> *proteins = nullptr)
{
    struct L {
        const char *name;
        float pI, mw;
        int dx, dy;
    };
    const L ls[] = {{"lmA", 4.0f, 15000, 2, -1},
                    {"lmB", 5.5f, 30000, -1, 2},
                    {"lmC", 6.2f, 45000, 1, -2},
                    {"lmD", 7.8f, 60000, -2, 1},
                    {"lmE", 9.1f, 90000, 1, 1}};
    QList<Spot> spots;
    for (const L &l : ls) {
        ProteinPtr p = protein(QString::fromLatin1(l.name), l.pI, l.mw);
        spots.append(Spot(columnOf(l.pI) + l.dx, rowOf(l.mw) + l.dy, p));
        if (proteins)
            proteins->push_back(p);
    }
    return spots;
}

inline QImage whiteGel(int w = 1000, int h = 800)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// A view with its handler, status bar and master; the regression request
// runs a full calibration at once and counts the requests.
struct ViewFixture {
    ViewFixture(const QImage &image = whiteGel(), QSize viewSize = QSize(500, 400))
        : events(&master, bean, nullptr, &bar), view(&events, &master, bean, &bar)
    {
        events.setRegressionRequest([this](QObject *source) {
            ++requests;
            lastSource = source;
            calibrate();
        });
        view.setGelImage(image);
        view.resize(viewSize);
        view.show();
        QApplication::processEvents();
    }

    void calibrate()
    {
        try {
            bean.makeLandmarks();
            bean.makePiRegression();
            bean.makeMwRegression();
            bean.makeRegressionLines();
            bean.makeConfidencePredictionIntervalls();
            bean.makeCorrelations();
        } catch (const NotEnoughValues &) {
            bean.clear();
        }
    }

    // Sends a mouse event of the given type to the view.
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const QPointF local(pos);
        QMouseEvent e(type, local, view.mapToGlobal(local), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view, &e);
    }
    void press(QPoint p) { mouse(QEvent::MouseButtonPress, p); }
    void drag(QPoint p) { mouse(QEvent::MouseMove, p, Qt::LeftButton); }
    void move(QPoint p) { mouse(QEvent::MouseMove, p, Qt::NoButton); }
    void release(QPoint p) { mouse(QEvent::MouseButtonRelease, p, Qt::NoButton); }
    void click(QPoint p)
    {
        press(p);
        release(p);
    }
    void enter()
    {
        QEnterEvent e(QPointF(1, 1), QPointF(1, 1), view.mapToGlobal(QPointF(1, 1)));
        QApplication::sendEvent(&view, &e);
    }

    ExpMaster master;
    RegressionBean bean;
    Statusbar bar;
    expGelPanelEvents events;
    expGelPanel view;
    int requests = 0;
    QObject *lastSource = nullptr;
};

} // namespace pelnora::testing
