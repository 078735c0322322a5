#include "model/IEPMWRecalculator.h"

#include "base/GuiThread.h"
#include "base/ProgressMonitor.h"
#include "model/CombiList.h"
#include "model/IEPMWCalculator.h"
#include "model/Masters.h"
#include "model/ProteinGroupElement.h"

#include <cstdint>
#include <vector>

namespace pelnora {

namespace {

// The table version whose recalculation was applied last (GUI thread): a
// recalculation of an older table that ends later is dropped.
std::uint64_t appliedVersion = 0;

} // namespace

IEPMWRecalculator::IEPMWRecalculator(simpleMaster *master, QObject *parent)
    : QThread(parent), master_(master), masterSteps_(master)
{
}

IEPMWRecalculator::IEPMWRecalculator(simpleMaster *master, ProgressMonitor *monitor,
                                     QObject *parent)
    : QThread(parent), master_(master), masterSteps_(master), monitor_(monitor)
{
}

void IEPMWRecalculator::run()
{
    // The shared list is read and changed on the GUI thread only; the new
    // values are computed here in between, from the table as it was when the
    // list was taken.
    IEPMWCalculator::TableState table;
    std::vector<ProteinPtr> proteins = callOnGuiThread([&] {
        table = IEPMWCalculator::currentTable();
        std::vector<ProteinPtr> v;
        if (auto *list = masterSteps_.gone() ? nullptr : master_->getAllProteins()) {
            v.reserve(list->size());
            for (int i = 0; i < list->size(); ++i)
                v.push_back(list->get(i));
        }
        return v;
    });
    if (monitor_)
        monitor_->setMaximum(static_cast<int>(proteins.size()) - 1);

    struct Values {
        IEPMWCalculator::PiMass whole, mature;
        bool cleaved;
    };
    std::vector<Values> values;
    values.reserve(proteins.size());
    for (std::size_t i = 0; i < proteins.size(); ++i) {
        const Protein &p = *proteins[i];
        const QString seq = p.getAAsequence();
        Values v{IEPMWCalculator::calcPiMass(table, seq), {}, false};
        const int cut = p.getCleavagePosition();
        if (!seq.isEmpty() && cut > 0 && cut <= seq.size()) {
            v.mature = IEPMWCalculator::calcPiMass(table, seq.mid(cut));
            v.cleaved = true;
        }
        values.push_back(v);
        if (monitor_)
            monitor_->setProgress(static_cast<int>(i));
        if (pbar_)
            onGuiThread([this] { pbar_->setValue(pbar_->value() + 1); });
    }

    onGuiThread([&] {
        if (table.version < appliedVersion)
            return; // a newer table's values are in place already
        appliedVersion = table.version;
        for (std::size_t i = 0; i < proteins.size(); ++i) {
            Protein &p = *proteins[i];
            p.setIEP(values[i].whole.pi);
            p.setMass(values[i].whole.mass);
            if (values[i].cleaved) {
                p.setCleavedIEP(values[i].mature.pi);
                p.setCleavedMW(values[i].mature.mass);
            }
        }
        if (!masterSteps_.gone())
            master_->gelRepaint();
    });
}

} // namespace pelnora

// The meta-object code of the worker lives in this object, so that a program
// using only the calculator links none of it.
#include "moc_IEPMWRecalculator.cpp"
