#pragma once
// The request record of the web service: what the client asks for (job) and
// the one text the job needs. A text that is null is "none" and stays out of
// the request document.

#include <QString>
#include <cstdint>

namespace pelnora::talvenorxml
{

struct XMLMapping;

class XMLRequest
{
  public:
    static constexpr std::int32_t getSpecies = 1;
    static constexpr std::int32_t getExperiment = 2;
    static constexpr std::int32_t getProteinList = 3;
    static constexpr std::int32_t getProteinAcc = 4;

    // Texts none, job 0.
    XMLRequest() = default;
    virtual ~XMLRequest() = default;

    virtual void setProtein_acc(const QString &s) { protein_acc = s; }
    virtual void setJob(std::int32_t j) { job = j; }
    virtual void setPNRVersion(const QString &s) { PNRVersion = s; }
    virtual void setGenome_name(const QString &s) { genome_name = s; }
    virtual void setExperiment_no(const QString &s) { experiment_no = s; }
    virtual QString getProtein_acc() const { return protein_acc; }
    virtual std::int32_t getJob() const { return job; }
    virtual QString getPNRVersion() const { return PNRVersion; }
    virtual QString getGenome_name() const { return genome_name; }
    virtual QString getExperiment_no() const { return experiment_no; }

    // The mapping of the answer records and proteins to XML, one constant
    // shared by client and server.
    static const XMLMapping &getMap();

  private:
    QString PNRVersion;
    QString experiment_no;
    QString genome_name;
    std::int32_t job = 0;
    QString protein_acc;
};

} // namespace pelnora::talvenorxml
