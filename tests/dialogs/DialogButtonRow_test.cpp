#include "dialogs/DialogButtonRow.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <memory>

using namespace pelnora;

namespace {

using Order = DialogButtonRow::Order;

// The texts of the row's buttons from left to right, with "|" for a stretch.
QStringList rowTexts(QHBoxLayout *layout)
{
    QStringList texts;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (auto *b = qobject_cast<QPushButton *>(item->widget()))
            texts << b->text();
        else if (item->spacerItem())
            texts << QStringLiteral("|%1").arg(layout->stretch(i));
    }
    return texts;
}

} // namespace

TEST(DialogButtonRow, OrderIconsAndStretchFollowTheStyle)
{
    const struct {
        DialogButtonRow::Style style;
        QStringList row;
    } cases[] = {
        {{Order::OkCancelApply, false, {}}, {"OK", "Cancel", "Apply"}},
        {{Order::OkCancelApply, true, 0}, {"|0", "OK", "Cancel", "Apply"}},
        {{Order::OkApplyCancel, true, 1}, {"|1", "OK", "Apply", "Cancel"}},
    };
    for (const auto &c : cases) {
        QWidget dialog;
        const DialogButtonRow buttons(&dialog, c.style, {[] {}, [] {}, [] {}});
        std::unique_ptr<QHBoxLayout> owned(buttons.layout);
        EXPECT_EQ(rowTexts(buttons.layout), c.row);
        EXPECT_EQ(buttons.ok->icon().isNull(), !c.style.icons);
        EXPECT_EQ(buttons.cancel->icon().isNull(), !c.style.icons);
        EXPECT_TRUE(buttons.apply->icon().isNull());
        // The children in the row's order: the tab order follows the row.
        QStringList children;
        for (auto *b : dialog.findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
            EXPECT_FALSE(b->autoDefault()) << b->text().toStdString();
            children << b->text();
        }
        QStringList row = c.row;
        row.removeIf([](const QString &t) { return t.startsWith(QLatin1Char('|')); });
        EXPECT_EQ(children, row);
    }
}

TEST(DialogButtonRow, EachButtonRunsItsOwnHandler)
{
    QWidget dialog;
    QStringList calls;
    const DialogButtonRow buttons(&dialog, {Order::OkApplyCancel, true, 1},
                                  {[&] { calls << "ok"; }, [&] { calls << "cancel"; },
                                   [&] { calls << "apply"; }});
    std::unique_ptr<QHBoxLayout> owned(buttons.layout);
    buttons.apply->click();
    buttons.cancel->click();
    buttons.ok->click();
    EXPECT_EQ(calls, QStringList({"apply", "cancel", "ok"}));
}
