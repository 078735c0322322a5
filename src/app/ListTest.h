#pragma once
// A developer test window with two protein lists, "test1" and "test2", that
// show the short names of the proteins of a FASTA file. Proteins can be
// dragged from one list to the other.

#include "model/Protein.h"

#include <QWidget>
#include <memory>
#include <vector>

namespace pelnora
{

class CombiList;
class DragDropProtList;

class test : public QWidget
{
    Q_OBJECT

  public:
    explicit test(const std::vector<ProteinPtr> &proteins, QWidget *parent = nullptr);
    ~test() override;

    // The list window over the proteins of the FASTA file, shown; null (and
    // the reason in error) when the file cannot be read.
    static QWidget *main(const QString &fastaFile, QString *error = nullptr);

    DragDropProtList *test1 = nullptr;
    DragDropProtList *test2 = nullptr;
    CombiList *getModel1() const { return model1.get(); }
    CombiList *getModel2() const { return model2.get(); }

  private:
    std::unique_ptr<CombiList> model1;
    std::unique_ptr<CombiList> model2;
};

} // namespace pelnora
