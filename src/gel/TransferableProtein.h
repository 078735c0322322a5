#pragma once
// TransferableProtein: the dragged proteins of a drag and drop between the
// program's protein lists. It carries the shared records themselves
// (ProteinPtr), so a drop copies references and never duplicates a protein.
// The data travels only inside this process, under a private MIME type; data
// from elsewhere that merely claims the type carries no proteins.

#include "base/Error.h"
#include "model/Protein.h"

#include <QList>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace pelnora {

class CombiList;

// A kind of transferred data: its MIME type and the name shown to people.
class TransferFormat {
  public:
    TransferFormat(const QString &mimeType, const QString &humanPresentableName)
        : mimeType_(mimeType), humanPresentableName_(humanPresentableName)
    {
    }
    QString getMimeType() const { return mimeType_; }
    QString getHumanPresentableName() const { return humanPresentableName_; }
    bool operator==(const TransferFormat &o) const { return mimeType_ == o.mimeType_; }
    bool operator!=(const TransferFormat &o) const { return !(*this == o); }

  private:
    QString mimeType_;
    QString humanPresentableName_;
};

// Asking transferred data for a flavour it does not carry.
class UnsupportedFormatError : public Error {
  public:
    explicit UnsupportedFormatError(const TransferFormat &f)
        : Error(f.getHumanPresentableName().toStdString() +
                             " (" + f.getMimeType().toStdString() + ")")
    {
    }
};

class TransferableProtein : public QMimeData {
    Q_OBJECT

  public:
    // The private MIME type of dragged proteins.
    static const QString MIME_TYPE;
    // The flavour of dragged proteins, named "PNR-Protein Type".
    static const TransferFormat PROTEIN_FLAVOR;

    explicit TransferableProtein(const std::vector<ProteinPtr> &proteins);
    explicit TransferableProtein(const ProteinPtr &protein);
    ~TransferableProtein() override;

    // [PROTEIN_FLAVOR].
    QList<TransferFormat> getTransferDataFlavors() const;
    bool isDataFlavorSupported(const TransferFormat &f) const;
    // This object for PROTEIN_FLAVOR; UnsupportedFormatError otherwise.
    const TransferableProtein &getTransferData(const TransferFormat &f) const;
    // A new list of the carried proteins, in order.
    std::vector<ProteinPtr> getProteins() const;

    // The proteins carried by dropped data. Throws UnsupportedFormatError
    // when the data is not a TransferableProtein of this process.
    static std::vector<ProteinPtr> proteinsOf(const QMimeData *data);

    // Adds to target each carried protein that target does not hold yet
    // (identity; each protein once), in order, with one notification of the
    // list's views. Data without proteins is reported on standard error and
    // adds nothing. Returns the number of proteins added, -1 for such data.
    static int dropInto(CombiList &target, const QMimeData *data);

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

  protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

  private:
    std::vector<ProteinPtr> proteins;
};

} // namespace pelnora
