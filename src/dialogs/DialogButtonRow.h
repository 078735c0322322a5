#pragma once
// The "OK", "Cancel" and "Apply" buttons at the foot of a settings dialog, in
// one row. The dialogs differ only in the order of the buttons, whether OK and
// Cancel show their icons and the stretch before the row.

#include <functional>
#include <optional>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace pelnora
{

struct DialogButtonRow {
    enum class Order { OkCancelApply, OkApplyCancel };
    struct Style {
        Order order = Order::OkCancelApply;
        // OK and Cancel show ":/icons/ok.gif" and ":/icons/cancel.ico.gif";
        // Apply never has an icon.
        bool icons = false;
        // A stretch of this factor left of the buttons; none puts them at
        // the left.
        std::optional<int> stretchBefore;
    };
    struct Handlers {
        std::function<void()> ok, cancel, apply;
    };

    // Makes the buttons as children of dialog in the row's order (which is
    // also their tab order), none of them an auto-default button (Enter in
    // a text field must not press one), and connects each click to its
    // handler. The caller adds layout to the dialog's layout.
    DialogButtonRow(QWidget *dialog, const Style &style, Handlers handlers);

    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *apply = nullptr;
    QHBoxLayout *layout = nullptr;
};

} // namespace pelnora
