#pragma once
// A fake main window for the gel tests: the visible list, the groups, a
// protein list view over a sorted proxy, and a record of every call.

#include "model/CombiList.h"
#include "model/Masters.h"
#include "model/Protein.h"
#include "model/ProteinGroup.h"
#include "model/ProteinGroupElement.h"
#include "model/ProteinImport.h"

#include <QListView>
#include <QSortFilterProxyModel>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace pelnora::testing
{

inline float lnf(float v)
{
    return static_cast<float>(std::log(static_cast<double>(v)));
}

// A protein at a pI and MW (daltons) with a short name.
inline ProteinPtr protein(const QString &shortName, float pI, float MW)
{
    auto p = std::make_shared<Protein>(QStringLiteral("name of ") + shortName, pI, MW);
    p->setShortName(shortName);
    return p;
}

class FakeMaster : public GUIMaster
{
  public:
    struct InfoCall {
        ProteinPtr protein;
        QObject *second;
    };

    FakeMaster()
        : visible(std::make_shared<CombiList>()), group(visible),
          all(QStringLiteral("all proteins"))
    {
        // The list shows the visible proteins sorted by short name, descending,
        // so view rows differ from list positions.
        proxy.setSourceModel(visible.get());
        proxy.setSortRole(CombiList::ElementRole);
        proxy.setDynamicSortFilter(true);
        proxy.sort(1, Qt::DescendingOrder);
        list.setModel(&proxy);
        list.setModelColumn(1);
        list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    }

    // Replaces the visible proteins.
    void setVisible(const std::vector<ProteinPtr> &proteins)
    {
        visible->clearList();
        visible->addAll(proteins);
    }

    CombiList *getVisibleProteins() override { return visible.get(); }
    ProteinGroup *getGroups() override { return &group; }
    ProteinGroupElement *getAllProteins() override { return &all; }
    void gelRepaint() override { ++repaints; }
    void fireImport(ProteinImport *source, const QString &name) override
    {
        importSource = source;
        importName = name;
        importNameIsNull = name.isNull();
        imported = source ? source->getList() : std::vector<ProteinPtr>{};
        ++groupImports;
    }
    void fireImport(ProteinImport *) override { ++standardImports; }
    void upadateVisibleProteins() override {}
    void showProteinMenu(QObject *source, const QPoint &pos) override
    {
        menuSource = source;
        menuPos = pos;
        ++menus;
    }
    void setRcOut(const QString &) override {}
    void setRcIn(const QString &) override {}
    void setProteinInfo(const ProteinPtr &p, QObject *second) override
    {
        infos.push_back(InfoCall{p, second});
    }
    void lockGUI(bool) override {}
    QString getRcOut() const override { return QString(); }
    QString getRcIn() const override { return QString(); }
    QObject *getProteinList() override { return withList ? &list : nullptr; }
    QObject *getFrame() override { return nullptr; }

    // The proteins of the selected view rows, in row order.
    std::vector<ProteinPtr> selected() const
    {
        std::vector<int> rows;
        for (const QModelIndex &i : list.selectionModel()->selectedIndexes())
            rows.push_back(i.row());
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        std::vector<ProteinPtr> out;
        for (int r : rows)
            out.push_back(visible->get(proxy.mapToSource(proxy.index(r, 1)).row()));
        return out;
    }

    // Selects the view rows of the given proteins.
    void select(const std::vector<ProteinPtr> &proteins)
    {
        list.selectionModel()->clearSelection();
        for (const ProteinPtr &p : proteins) {
            const QModelIndex i = proxy.mapFromSource(visible->index(visible->indexOf(p), 1));
            list.selectionModel()->select(i, QItemSelectionModel::Select);
        }
    }

    std::shared_ptr<CombiList> visible;
    ProteinGroup group;
    ProteinGroupElement all;
    QSortFilterProxyModel proxy;
    QListView list;
    bool withList = true;

    int repaints = 0;
    int groupImports = 0;
    int standardImports = 0;
    ProteinImport *importSource = nullptr;
    QString importName;
    bool importNameIsNull = false;
    std::vector<ProteinPtr> imported;
    QObject *menuSource = nullptr;
    QPoint menuPos;
    int menus = 0;
    std::vector<InfoCall> infos;
};

} // namespace pelnora::testing
