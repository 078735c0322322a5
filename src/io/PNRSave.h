#pragma once
// The snapshot of a project: proteins, groups and the plotted proteins in
// index form, gel settings, the experimental gel image and its landmarks.

#include "base/Error.h"
#include "model/Spot.h"
#include "model/GelSetting.h"
#include "model/IEPMWCalculator.h"
#include "model/Protein.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace pelnora {

class CombiList;
class ProteinGroup;
class ProteinGroupElement;

// A stored position names no protein of the list: "Unknown ID:<position>".
class UnknownIdError : public Error {
  public:
    explicit UnknownIdError(std::int32_t position);
};

// Positions of proteins in a protein list, by identity.
class ProteinIndex {
  public:
    explicit ProteinIndex(const std::vector<ProteinPtr> &proteins);
    // The position of p, or -1 when the list does not hold it.
    std::int32_t positionOf(const Protein *p) const;

  private:
    std::unordered_map<const Protein *, std::int32_t> pos_;
};

// A protein group in index form.
class IDList {
  public:
    IDList() = default;
    // The members' positions in proteins; members missing from proteins are
    // left out (they could not be resolved when the file is read).
    IDList(const std::vector<ProteinPtr> &proteins, const ProteinGroupElement &group);
    IDList(const ProteinIndex &index, const ProteinGroupElement &group);
    // The positions of the proteins of l in proteins, other fields default.
    IDList(const std::vector<ProteinPtr> &proteins, const std::vector<ProteinPtr> &l);
    IDList(const ProteinIndex &index, const std::vector<ProteinPtr> &l);
    virtual ~IDList() = default;

    virtual void setVisible(bool v) { visible = v; }
    virtual void setGroupTransparency(float t) { transparency = t; }
    virtual void setGroupName(const QString &n) { name = n; }
    virtual void setGroupColorRGB(std::int32_t argb) { color = argb; }
    virtual void setExpProteins(std::vector<std::int32_t> positions) { Proteins = std::move(positions); }
    virtual bool isVisible() const { return visible; }
    // The proteins at the stored positions; throws UnknownIdError.
    virtual std::vector<ProteinPtr> getProteins(const std::vector<ProteinPtr> &proteins) const;
    // A new group holding those proteins; throws UnknownIdError.
    virtual std::shared_ptr<ProteinGroupElement>
    getPGroupElement(const std::vector<ProteinPtr> &proteins) const;
    virtual float getGroupTransparency() const { return transparency; }
    virtual QString getGroupName() const { return name; }
    virtual std::int32_t getGroupColorRGB() const { return color; }
    virtual const std::vector<std::int32_t> &getExpProteins() const { return Proteins; }

  private:
    std::vector<std::int32_t> Proteins;
    QString name = QStringLiteral("List of Proteins");
    float transparency = 1.0f;
    std::int32_t color = static_cast<std::int32_t>(0xFF000000u);
    bool visible = true;
};

// A landmark in index form.
class IDSpot {
  public:
    IDSpot() = default;
    IDSpot(std::int32_t id, double x, double y) : id(id), x(x), y(y) {}
    IDSpot(const std::vector<ProteinPtr> &proteins, const Spot &s);
    IDSpot(const ProteinIndex &index, const Spot &s);

    // A new spot for the protein at the stored position, at (x, y) rounded
    // to whole pixels; throws UnknownIdError.
    Spot getSpot(const std::vector<ProteinPtr> &proteins) const;

    void setX(double v) { x = v; }
    void setY(double v) { y = v; }
    void setProteinID(std::int32_t v) { id = v; }
    double getX() const { return x; }
    double getY() const { return y; }
    std::int32_t getProteinID() const { return id; }

  private:
    std::int32_t id = 0;
    double x = 0.0;
    double y = 0.0;
};

class PNRSave {
  public:
    PNRSave() { allProteins.reserve(10); }
    PNRSave(std::vector<ProteinPtr> proteins, const std::vector<IDList> &groupList, IDList onGel);
    // The snapshot of the shared model (take it on the GUI thread): the
    // groups, the protein list, the plotted proteins, the landmarks, the
    // image, the gel settings and the calculator's amino-acid table. Group
    // members and landmarks whose protein is not in allProteins cannot be
    // stored and are left out.
    static PNRSave snapshot(const ProteinGroup &group, const CombiList &allProteins,
                            const CombiList &proteinsOnGel, const std::vector<Spot> *spots,
                            const QImage &image, const GelSetting &setting);

    void setAllProteins(std::vector<ProteinPtr> l) { allProteins = std::move(l); }
    const std::vector<ProteinPtr> &getAllProteins() const { return allProteins; }
    // Keeps every group but "all proteins", whose visibility goes to
    // setAllProteinsVisible instead.
    void setGroups(const std::vector<IDList> &l);
    const std::vector<IDList> &getGroups() const { return groups; }
    void setProteinsOnGel(IDList l) { ProteinsOnGel = std::move(l); }
    const IDList &getProteinsOnGel() const { return ProteinsOnGel; }
    void setGelSetting(std::optional<GelSetting> s) { gelsetting = std::move(s); }
    const std::optional<GelSetting> &getGelSetting() const { return gelsetting; }
    void setSpots(std::vector<IDSpot> s) { spots = std::move(s); }
    const std::vector<IDSpot> &getSpots() const { return spots; }
    void setImage(const QImage &i) { image = i; }
    const QImage &getImage() const { return image; }
    void setAllProteinsVisible(bool v) { allProteinsVisible = v; }
    bool areAllProteinsVisible() const { return allProteinsVisible; }

    // The amino-acid table stored with the project; the receiver installs
    // it in the calculator before it takes the proteins.
    void setAminoAcidTable(std::optional<IEPMWCalculator::Table> t) { aminoAcids = std::move(t); }
    const std::optional<IEPMWCalculator::Table> &getAminoAcidTable() const { return aminoAcids; }

  private:
    std::vector<ProteinPtr> allProteins;
    std::vector<IDList> groups;
    IDList ProteinsOnGel;
    std::optional<GelSetting> gelsetting;
    std::vector<IDSpot> spots;
    QImage image;
    bool allProteinsVisible = true;
    std::optional<IEPMWCalculator::Table> aminoAcids;
};

// Receives a loaded project (the main window).
class Saveable {
  public:
    virtual ~Saveable() = default;
    virtual void setSave(const PNRSave &save) = 0;
};

} // namespace pelnora
