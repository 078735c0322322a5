#pragma once
// ArrayExperiment: the descriptor of one micro-array experiment of the web
// service (number, name, comment). Its text form is the number.

#include <QString>

namespace pelnora {

class ArrayExperiment {
  public:
    // All three texts unset (null).
    ArrayExperiment() = default;
    ArrayExperiment(const QString &no, const QString &name, const QString &comment);
    virtual ~ArrayExperiment();

    virtual QString toString() const { return no; }
    virtual QString getNo() const { return no; }
    virtual void setNo(const QString &v) { no = v; }
    virtual QString getName() const { return name; }
    virtual void setName(const QString &v) { name = v; }
    virtual QString getComment() const { return comment; }
    virtual void setComment(const QString &v) { comment = v; }

  private:
    QString no;
    QString name;
    QString comment;
};

} // namespace pelnora
