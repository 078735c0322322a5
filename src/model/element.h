#pragma once
// A pair of texts, a name and a number, ordered by name.

#include <QString>
#include <any>

namespace pelnora
{

class element
{
  public:
    element(const QString &name, const QString &nr) : name(name), nr(nr) {}

    QString getName() const { return name; }
    QString getNr() const { return nr; }

    // The names compared as texts: negative, zero or positive.
    int compareTo(const element &other) const;
    // The same for an element held in o; throws std::bad_any_cast when o
    // holds anything else.
    int compareTo(const std::any &o) const;
    bool operator<(const element &other) const { return compareTo(other) < 0; }

  private:
    QString name;
    QString nr;
};

} // namespace pelnora
