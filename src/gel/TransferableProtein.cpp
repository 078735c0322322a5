/*
 * Packs shared protein records as drag data and unpacks them on a drop. The constructors keep the
 * non-null records; dropInto() gets them back through proteinsOf(), which recognises the dragged
 * object by a cast instead of reading bytes, and hands the target the ones it lacks. The format
 * queries all compare with one MIME type, so a view can judge a drag before anything is unpacked.
 */
#include "gel/TransferableProtein.h"

#include "base/Console.h"
#include "model/CombiList.h"

#include <QByteArray>
#include <unordered_set>

namespace pelnora {

const QString TransferableProtein::MIME_TYPE = QStringLiteral("application/x-pelnora-protein");
// Built from MIME_TYPE, so it must stay below it: statics of one source file are initialised in
// the order of their definitions.
const TransferFormat TransferableProtein::PROTEIN_FLAVOR(TransferableProtein::MIME_TYPE,
                                                     QStringLiteral("PNR-Protein Type"));

TransferableProtein::TransferableProtein(const std::vector<ProteinPtr> &proteins)
{
    this->proteins.reserve(proteins.size());
    for (const auto &p : proteins)
        if (p)
            this->proteins.push_back(p);
}

TransferableProtein::TransferableProtein(const ProteinPtr &protein)
    : TransferableProtein(std::vector<ProteinPtr>{protein})
{
}

TransferableProtein::~TransferableProtein() = default;

QList<TransferFormat> TransferableProtein::getTransferDataFlavors() const { return {PROTEIN_FLAVOR}; }

bool TransferableProtein::isDataFlavorSupported(const TransferFormat &f) const
{
    return f == PROTEIN_FLAVOR;
}

const TransferableProtein &TransferableProtein::getTransferData(const TransferFormat &f) const
{
    if (f != PROTEIN_FLAVOR)
        throw UnsupportedFormatError(f);
    return *this;
}

std::vector<ProteinPtr> TransferableProtein::getProteins() const { return proteins; }

std::vector<ProteinPtr> TransferableProtein::proteinsOf(const QMimeData *data)
{
    // A null pointer also gives a null cast result, so missing data ends in the same exception as
    // foreign data.
    const auto *t = qobject_cast<const TransferableProtein *>(data);
    if (!t)
        throw UnsupportedFormatError(PROTEIN_FLAVOR);
    return t->getTransferData(PROTEIN_FLAVOR).getProteins();
}

int TransferableProtein::dropInto(CombiList &target, const QMimeData *data)
{
    std::vector<ProteinPtr> carried;
    try {
        carried = proteinsOf(data);
    } catch (const UnsupportedFormatError &e) {
        console::err(QStringLiteral("The dropped data carries no proteins: ") +
                     QString::fromUtf8(e.what()));
        return -1;
    }
    std::vector<ProteinPtr> fresh;
    std::unordered_set<const Protein *> taken;
    // The target is not changed until the loop is over, so contains() cannot catch a protein
    // carried twice; taken does. Carrying A, B, A to a target that holds B leaves fresh with one
    // A.
    for (const auto &p : carried)
        if (!target.contains(p) && taken.insert(p.get()).second)
            fresh.push_back(p);
    if (fresh.size() == 1)
        target.add(fresh.front());
    else if (!fresh.empty())
        target.addAll(fresh);
    return static_cast<int>(fresh.size());
}

QStringList TransferableProtein::formats() const { return {MIME_TYPE}; }

bool TransferableProtein::hasFormat(const QString &mimeType) const { return mimeType == MIME_TYPE; }

QVariant TransferableProtein::retrieveData(const QString &mimeType, QMetaType) const
{
    // The records never leave the process: other programs get no payload.
    if (mimeType == MIME_TYPE)
        return QByteArray();
    return {};
}

} // namespace pelnora
