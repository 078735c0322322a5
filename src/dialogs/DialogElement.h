#pragma once
// A tab of a settings dialog that reacts to the dialog's buttons: the dialog
// passes OK, Cancel and Apply to every one of its tabs in tab order.

namespace pelnora
{

class DialogElement
{
  public:
    virtual ~DialogElement() = default;
    // Applies the tab's settings (the dialog then closes).
    virtual void OK() = 0;
    // Undoes live previews (the dialog then closes).
    virtual void Cancel() = 0;
    // Applies the tab's settings; the dialog stays open.
    virtual void Apply() = 0;
};

} // namespace pelnora
