/*
 * Gives two list views a model each, both filled from the same proteins, so the lists can change
 * independently while sharing the protein objects. The static entry point checks and parses the
 * file, then opens the window.
 */
#include "app/ListTest.h"

#include "gel/DragDropProtList.h"
#include "io/FASTAProteinParser.h"
#include "model/CombiList.h"

#include <QFileInfo>
#include <QHBoxLayout>

namespace pelnora
{

test::test(const std::vector<ProteinPtr> &proteins, QWidget *parent)
    : QWidget(parent), model1(std::make_unique<CombiList>(proteins)),
      model2(std::make_unique<CombiList>(proteins))
{
    // The views take raw model pointers; ownership stays with the two unique_ptr members.
    test1 = new DragDropProtList(this);
    test1->setObjectName(QStringLiteral("test1"));
    test1->setModel(model1.get());
    test2 = new DragDropProtList(this);
    test2->setObjectName(QStringLiteral("test2"));
    test2->setModel(model2.get());
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(test1);
    layout->addWidget(test2);
}

test::~test()
{
    // The views go before the models they show.
    delete test1;
    // Left to Qt, the child views would be deleted by the base class, after the model members.
    delete test2;
}

QWidget *test::main(const QString &fastaFile, QString *error)
{
    const QFileInfo file(fastaFile);
    // A folder can be readable too, so isFile has to hold as well.
    if (!file.isFile() || !file.isReadable()) {
        if (error)
            *error = QStringLiteral("Cannot read ") + fastaFile;
        return nullptr;
    }
    FASTAProteinParser parser(file);
    parser.start();
    auto *window = new test(parser.getList());
    // The window has no parent, so closing it is what frees it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}

} // namespace pelnora
