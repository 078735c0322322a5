/*
 * Checks the sorted view over a protein list and the drag and drop built on it. The sorter maps
 * rows to list positions while the list keeps its own order, and it sorts again when the list or
 * group reports a change. Selected rows turn into a transferable that carries the protein records
 * as shared pointers, and a drop adds those same records to the target list. Comparisons of
 * pointers therefore matter here: equal names would not prove that a record was shared and not
 * copied.
 */
#include "gel/CombiListSorter.h"
#include "gel/DragDropProtList.h"
#include "gel/TransferableProtein.h"

#include "model/CombiList.h"
#include "model/ProteinGroupElement.h"

#include <QAbstractItemModelTester>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace pelnora;

namespace {

// Everything but the four parameters is fixed, so these proteins differ just in the fields the
// sorter can order by. An omitted field stays empty.
ProteinPtr protein(const QString &shortName, const QString &acc = {}, const QString &name = {},
                   const QString &locus = {})
{
    auto p = std::make_shared<Protein>(name, shortName, QString(), QStringLiteral("mk"), 5.0f,
                                       1000.0f, std::int16_t(0), acc);
    p->setLocusTag(locus);
    return p;
}

// Reads column 0 through the model, as a view would, so it returns the text of the current list
// field, not necessarily the short name.
QStringList shown(const CombiListSorter &s)
{
    QStringList out;
    for (int i = 0; i < s.rowCount(); ++i)
        out << s.index(i, 0).data().toString();
    return out;
}

std::vector<ProteinPtr> carried(const QMimeData *data) { return TransferableProtein::proteinsOf(data); }

} // namespace

TEST(CombiListSorter, StartsInListOrderAndSortsAtTheFirstChange)
{
    CombiList list(std::vector<ProteinPtr>{protein("b"), protein("c"), protein("a")});
    CombiListSorter s(&list);
    // The tester follows the model's signals and checks that indices and row counts agree; in
    // Fatal mode an inconsistency aborts at the change that caused it.
    QAbstractItemModelTester tester(&s, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(shown(s), QStringList({"b", "c", "a"}));
    // The new "B" equals "b" when case is ignored, so it comes after it, as in the list. The list
    // now holds b, c, a, B, and row 0 maps to position 2.
    list.add(protein("B"));
    EXPECT_EQ(shown(s), QStringList({"a", "b", "B", "c"}));
    EXPECT_EQ(s.getSize(), 4);
    // The two mappings are inverse; rows map to list positions.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.getModelToViewIndex(s.getViewToModelIndex(i)), i);
        EXPECT_EQ(s.getObjectAt(i), list.get(s.getViewToModelIndex(i)));
        EXPECT_EQ(s.mapToSource(s.index(i, 0)).row(), s.getViewToModelIndex(i));
        EXPECT_EQ(s.mapFromSource(list.index(s.getViewToModelIndex(i), 1)).row(), i);
    }
    // Valid rows are 0 to 3; outside them the index lookup gives -1 and the object lookup null.
    EXPECT_EQ(s.getViewToModelIndex(4), -1);
    EXPECT_EQ(s.getObjectAt(-1), nullptr);
    EXPECT_EQ(s.getCombiList(), &list);
}

TEST(CombiListSorter, SortsByTheChosenFieldIgnoringCase)
{
    struct Case {
        int field;
        QStringList expected;
    };
    // Shortnames, accessions, names and locus tags of four proteins; the
    // first two short names differ only in case and keep their list order.
    const std::vector<Case> cases = {
        {CombiListSorter::short_name, {"abc", "ABC", "xyz", "Zeta"}},
        {CombiListSorter::acc_no, {"P1", "p2", "Q9", "R0"}},
        {CombiListSorter::name, {"", "alpha", "Beta", "gamma"}},
        {CombiListSorter::locus_tag, {"", "", "b0001", "B0002"}},
        {7, {"abc", "ABC", "xyz", "Zeta"}}, // an unknown code behaves as short name
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        // A new list and sorter per case, so that neither the order before sorting nor the reset
        // count depends on the case before.
        CombiList list(std::vector<ProteinPtr>{protein("Zeta", "Q9", "gamma", "B0002"),
                                               protein("abc", "p2", "Beta", ""),
                                               protein("ABC", "R0", "", "b0001"),
                                               protein("xyz", "P1", "alpha", "")});
        CombiListSorter s(&list);
        QSignalSpy resets(&s, &QAbstractItemModel::modelReset);
        s.setListField(c.field);
        EXPECT_EQ(resets.count(), 1);
        EXPECT_EQ(s.getListField(), c.field);
        // shown() gives the chosen field, so empty texts appear too; they sort first.
        EXPECT_EQ(shown(s), c.expected);
    }
}

TEST(CombiListSorter, FollowsGroupChanges)
{
    ProteinGroupElement group(QStringLiteral("g"));
    CombiListSorter s(&group);
    QAbstractItemModelTester tester(&s, QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto b = protein("b");
    group.add(b);
    group.add(0, protein("c"));
    group.addAll({protein("a")});
    EXPECT_EQ(shown(s), QStringList({"a", "b", "c"}));
    group.remove(b);
    EXPECT_EQ(shown(s), QStringList({"a", "c"}));
    group.clearList();
    group.update();
    EXPECT_EQ(s.rowCount(), 0);
}

TEST(ProteinDragAndDrop, DraggingSelectedRowsCarriesTheProteinsShownInOrder)
{
    CombiList list(std::vector<ProteinPtr>{protein("d"), protein("b"), protein("a"), protein("c")});
    CombiListSorter s(&list);
    list.update(); // sorted: a b c d
    DragDropProtList view;
    view.setModel(&s);
    view.selectionModel()->select(s.index(3, 0), QItemSelectionModel::Select);
    view.selectionModel()->select(s.index(0, 0), QItemSelectionModel::Select);
    view.selectionModel()->select(s.index(2, 0), QItemSelectionModel::Select);

    std::unique_ptr<TransferableProtein> t(view.createTransferable());
    // Rows were selected in the order 3, 0, 2, yet the proteins come by row: a, c, d.
    const auto proteins = t->getProteins();
    ASSERT_EQ(proteins.size(), 3u);
    EXPECT_EQ(proteins[0]->getShortName(), QStringLiteral("a"));
    EXPECT_EQ(proteins[1]->getShortName(), QStringLiteral("c"));
    EXPECT_EQ(proteins[2]->getShortName(), QStringLiteral("d"));
    EXPECT_EQ(proteins[0], list.get(2)); // the records themselves

    // The model's own drag data says the same.
    std::unique_ptr<QMimeData> m(s.mimeData({s.index(3, 0), s.index(0, 0), s.index(2, 0)}));
    EXPECT_EQ(carried(m.get()), proteins);
    EXPECT_TRUE(m->hasFormat(TransferableProtein::MIME_TYPE));
    EXPECT_EQ(s.mimeTypes(), QStringList{TransferableProtein::MIME_TYPE});

    // A view over a plain CombiList takes the rows directly.
    DragDropProtList plain;
    plain.setModel(&list);
    // A plain list is shown by its column 1, while the sorter's text is in column 0, so setModel
    // has to pick the column that suits the model.
    EXPECT_EQ(plain.modelColumn(), 1);
    plain.selectionModel()->select(list.index(1, 1), QItemSelectionModel::Select);
    ASSERT_EQ(plain.getSelectedProteins().size(), 1u);
    EXPECT_EQ(plain.getSelectedProteins()[0], list.get(1));
}

TEST(ProteinDragAndDrop, DropsAddSharedRecordsOnce)
{
    auto a = protein("a");
    auto b = protein("b");
    auto c = protein("c");
    CombiList source(std::vector<ProteinPtr>{a, b, c});
    ProteinGroupElement group(QStringLiteral("group"), {b});
    CombiListSorter s(&group);

    // Through the model: b is already there, a comes once although carried twice.
    TransferableProtein data(std::vector<ProteinPtr>{a, b, a});
    a->setVisible(false);
    EXPECT_TRUE(s.canDropMimeData(&data, Qt::CopyAction, -1, -1, {}));
    // Row and column -1 with an invalid parent stand for a drop on the view as a whole. New
    // records go to the end, so b keeps position 0 and a gets 1.
    EXPECT_TRUE(s.dropMimeData(&data, Qt::CopyAction, -1, -1, {}));
    ASSERT_EQ(group.size(), 2);
    EXPECT_EQ(group.get(0), b);
    EXPECT_EQ(group.get(1), a);
    EXPECT_TRUE(a->isVisible()); // a group member is visible again
    EXPECT_EQ(shown(s), QStringList({"a", "b"}));
    EXPECT_EQ(source.size(), 3); // the drag source keeps everything

    // Through the list widget, onto a view over a plain CombiList.
    DragDropProtList view;
    view.setModel(&source);
    auto d = protein("d");
    TransferableProtein more(std::vector<ProteinPtr>{c, d});
    EXPECT_FALSE(view.isTarget());
    EXPECT_TRUE(view.drop(&more));
    EXPECT_TRUE(view.isTarget());
    // c is already in the list and is skipped; d is added, so the size goes from 3 to 4.
    ASSERT_EQ(source.size(), 4);
    EXPECT_EQ(source.get(3), d);

    // Data that carries no proteins, also when it claims the private type.
    QMimeData foreign;
    // The bytes are of no use to the receiver: proteins travel as an object within the process, so
    // a plain QMimeData yields none, whatever format it names.
    foreign.setData(TransferableProtein::MIME_TYPE, "abc");
    foreign.setText(QStringLiteral("a"));
    EXPECT_FALSE(s.canDropMimeData(&foreign, Qt::CopyAction, -1, -1, {}));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(s.dropMimeData(&foreign, Qt::CopyAction, -1, -1, {}));
    EXPECT_FALSE(view.drop(&foreign));
    // Standard error is captured so that the message naming the refused flavour can be checked;
    // reading it also ends the capture.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("PNR-Protein Type"), std::string::npos);
    EXPECT_EQ(group.size(), 2);
    EXPECT_EQ(source.size(), 4);
}

TEST(ProteinDragAndDrop, DropEventOnTheWidgetCopies)
{
    auto a = protein("a");
    CombiList target;
    CombiListSorter s(&target);
    // The handlers are protected in the widget; the using declarations open them, so events can be
    // passed in without a real drag.
    struct Exposed : DragDropProtList {
        using DragDropProtList::dragEnterEvent;
        using DragDropProtList::dropEvent;
    } view;
    view.setModel(&s);
    TransferableProtein data(a);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    view.dragEnterEvent(&enter);
    EXPECT_TRUE(enter.isAccepted());
    QMimeData text;
    text.setText(QStringLiteral("a"));
    QDragEnterEvent other(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    view.dragEnterEvent(&other);
    EXPECT_FALSE(other.isAccepted());

    QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    // The event proposes a move, but the widget must answer with a copy. After a move the source
    // would be free to remove its proteins.
    drop.setDropAction(Qt::MoveAction);
    view.dropEvent(&drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    ASSERT_EQ(target.size(), 1);
    EXPECT_EQ(target.get(0), a);
    EXPECT_TRUE(view.isTarget());
}

TEST(ProteinDragAndDrop, SelectionFollowsItsProteinsThroughUpdates)
{
    auto a = protein("a");
    auto b = protein("b");
    auto c = protein("c");
    CombiList list(std::vector<ProteinPtr>{c, b, a});
    CombiListSorter s(&list);
    DragDropProtList view;
    view.setModel(&s);
    view.selectionModel()->select(s.index(0, 0), QItemSelectionModel::Select); // c (list order)
    list.update(); // re-sorted: a b c
    ASSERT_EQ(view.getSelectedProteins().size(), 1u);
    EXPECT_EQ(view.getSelectedProteins()[0], c);
    // c moved from row 0 to row 2. A selection kept by row number would now point at a.
    EXPECT_TRUE(view.selectionModel()->isSelected(s.index(2, 0)));
    list.remove(c);
    // Removing a selected protein drops its selection and does not pass it to a neighbour.
    EXPECT_TRUE(view.getSelectedProteins().empty());
}

TEST(TransferableProtein, FlavorsAndData)
{
    auto a = protein("a");
    TransferableProtein t(a);
    EXPECT_EQ(TransferableProtein::PROTEIN_FLAVOR.getHumanPresentableName(),
              QStringLiteral("PNR-Protein Type"));
    ASSERT_EQ(t.getTransferDataFlavors().size(), 1);
    EXPECT_EQ(t.getTransferDataFlavors()[0], TransferableProtein::PROTEIN_FLAVOR);
    EXPECT_TRUE(t.isDataFlavorSupported(TransferableProtein::PROTEIN_FLAVOR));
    const TransferFormat text(QStringLiteral("text/plain"), QStringLiteral("Plain Text"));
    EXPECT_FALSE(t.isDataFlavorSupported(text));
    // The transferable is its own data: the supported flavour returns the object itself, another
    // flavour throws.
    EXPECT_EQ(&t.getTransferData(TransferableProtein::PROTEIN_FLAVOR), &t);
    EXPECT_THROW(t.getTransferData(text), UnsupportedFormatError);
    // getProteins gives a new list each time.
    auto list = t.getProteins();
    list.clear();
    ASSERT_EQ(t.getProteins().size(), 1u);
    EXPECT_EQ(t.getProteins()[0], a);
    EXPECT_EQ(t.formats(), QStringList{TransferableProtein::MIME_TYPE});
    EXPECT_TRUE(t.data(TransferableProtein::MIME_TYPE).isEmpty()); // nothing leaves the process
}
