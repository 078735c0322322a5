#pragma once
// The request documents of the older web-service client: plain XML texts with
// the root element "PNRRequest". The fixed parts are kept as texts; the
// values from the caller (genome names, accessions, experiment numbers) are
// written with an XML writer, so that "&" or "<" in them stays text.

#include <QString>

namespace pelnora::kavodra
{

class XMLRequest
{
  public:
    static constexpr int SPECIES = 1;
    static constexpr int ARRAYEXPERIMENTS = 2;
    static constexpr int PROTEINLIST = 3;

    // Fixed texts filled; mode PROTEINLIST.
    XMLRequest();
    explicit XMLRequest(int mode);

    void setSpeciesOutput();
    void setArrayExperimentsOutput(const QString &genome);
    void setProteinListOutput(const QString &genome);
    // With the signals of one micro-array experiment.
    void setProteinListOutput(const QString &genome, const QString &experiment);
    void setSingleProtein(const QString &acc);
    void setSequence(const QString &acc);

    QString getXML() const { return XMLoutput; }
    int getXMLMode() const { return mode; }

    QString XMLheader;
    QString XMLend;
    QString XMLspecies;
    QString XMLproteinlist;
    QString XMLproteinlistwitharray;
    QString XMLsingleprotein;
    QString XMLsequence;
    QString XMLarrayexperiments;

  private:
    void fill();

    QString XMLoutput;
    int mode = PROTEINLIST;
};

} // namespace pelnora::kavodra
