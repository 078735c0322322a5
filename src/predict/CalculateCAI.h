#pragma once
// Small facade over GlobalCAICalculation for a collection of coding regions.

#include "predict/CodingRegionAdapter.h"
#include "predict/GlobalCAICalculation.h"

#include <QHash>
#include <QList>
#include <memory>
#include <stdexcept>

namespace pelnora::pelnoracodon
{

class CalculateCAI
{
  public:
    // Organism types of calculate() / GlobalCAICalculation::getGCAI().
    static constexpr int Eukaryote = 1;
    static constexpr int Prokaryote = 2;

    explicit CalculateCAI(const QList<std::shared_ptr<CodingRegion>> &collection);

    // Any collection of shared pointers whose elements are coding regions,
    // e.g. a protein list of an annotated genome. Throws std::invalid_argument
    // when an element is null or not a CodingRegion.
    template <typename Container> static CalculateCAI fromCollection(const Container &collection)
    {
        QList<std::shared_ptr<CodingRegion>> regions;
        for (const auto &element : collection) {
            auto region = std::dynamic_pointer_cast<CodingRegion>(element);
            if (!region)
                throw std::invalid_argument("CalculateCAI: element is not a coding region");
            regions.append(std::move(region));
        }
        return CalculateCAI(regions);
    }

    // Runs GlobalCAICalculation::getGCAI(type) over the regions and returns
    // the final weight table.
    QHash<QString, double> calculate(int type);
    const QList<CodingRegionAdapter> &getCodingRegions() const { return regions; }

  private:
    QList<CodingRegionAdapter> regions;
};

} // namespace pelnora::pelnoracodon
