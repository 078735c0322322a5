#pragma once
// The answer records of the web service. message and version belong to every
// answer but never travel in a document.

#include "model/Protein.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

namespace pelnora::talvenorxml
{

class XMLTransport
{
  public:
    virtual ~XMLTransport() = default;
    QString getMessage() const { return message; }
    void setMessage(const QString &s) { message = s; }
    QString getVersion() const { return version; }
    void setVersion(const QString &s) { version = s; }

  private:
    QString message;
    QString version;
};

// Job 1: organism name -> number of proteins.
class XMLOrganismTransport : public XMLTransport
{
  public:
    const QHash<QString, std::int32_t> &getOrganismList() const { return OrganismList; }
    void setOrganismList(const QHash<QString, std::int32_t> &list) { OrganismList = list; }

  private:
    QHash<QString, std::int32_t> OrganismList;
};

// Job 3: the proteins of one organism.
class XMLProteinListTransport : public XMLTransport
{
  public:
    const std::vector<ProteinPtr> &getProteinList() const { return ProteinList; }
    void setProteinList(std::vector<ProteinPtr> list) { ProteinList = std::move(list); }

  private:
    std::vector<ProteinPtr> ProteinList;
};

// Job 2: always empty.
class XMLExperimentTransport : public XMLTransport
{
  public:
    const std::vector<ProteinPtr> &getExperimentList() const { return ExperimentList; }
    void setExperimentList(std::vector<ProteinPtr> list) { ExperimentList = std::move(list); }

  private:
    std::vector<ProteinPtr> ExperimentList;
};

// Job 4: one protein (never null in an answer that was read).
class XMLProteinTransport : public XMLTransport
{
  public:
    const ProteinPtr &getProtein() const { return protein; }
    void setProtein(ProteinPtr p) { protein = std::move(p); }

  private:
    ProteinPtr protein;
};

} // namespace pelnora::talvenorxml
