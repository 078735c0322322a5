#include "dialogs/DialogButtonRow.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QString>
#include <array>
#include <utility>

namespace pelnora
{

DialogButtonRow::DialogButtonRow(QWidget *dialog, const Style &style, Handlers handlers)
{
    struct Button {
        QPushButton *DialogButtonRow::*slot;
        const char *text;
        const char *icon;
        std::function<void()> *handler;
    };
    const Button okButton{&DialogButtonRow::ok, "OK", ":/icons/ok.gif", &handlers.ok};
    const Button cancelButton{&DialogButtonRow::cancel, "Cancel", ":/icons/cancel.ico.gif",
                              &handlers.cancel};
    const Button applyButton{&DialogButtonRow::apply, "Apply", nullptr, &handlers.apply};
    const std::array<Button, 3> row = style.order == Order::OkCancelApply
                                          ? std::array{okButton, cancelButton, applyButton}
                                          : std::array{okButton, applyButton, cancelButton};

    layout = new QHBoxLayout();
    if (style.stretchBefore)
        layout->addStretch(*style.stretchBefore);
    for (const Button &b : row) {
        const QString text = QString::fromLatin1(b.text);
        auto *button = style.icons && b.icon
                           ? new QPushButton(QIcon(QString::fromLatin1(b.icon)), text, dialog)
                           : new QPushButton(text, dialog);
        button->setAutoDefault(false);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, dialog, std::move(*b.handler));
        this->*b.slot = button;
    }
}

} // namespace pelnora
