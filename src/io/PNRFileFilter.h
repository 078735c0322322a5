#pragma once
// File-chooser filter: accepts directories and paths that end with one of
// the given endings (case-sensitive).

#include <QString>
#include <QStringList>

namespace pelnora {

class PNRFileFilter {
  public:
    PNRFileFilter(const QStringList &endings, const QString &description);
    PNRFileFilter(const QString &ending, const QString &description);

    // True for a directory, or when the path ends with one of the endings.
    bool accept(const QString &path) const;
    QString getDescription() const { return description; }
    const QStringList &getFilter() const { return filter; }

  private:
    QStringList filter;
    QString description;
};

} // namespace pelnora
