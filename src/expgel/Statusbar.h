#pragma once
// The status bar of the experimental gel window: the label
// "Correlation: Γ (pI/MW):" on the left and a read-only field with the pI and
// MW correlation coefficients filling the rest. Any other component (the
// regression tab's progress bar) can take the centre for a while; clear()
// removes everything and correlationMode() brings the label and the field
// back.

#include <QFrame>
#include <QPointer>
#include <QString>

class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace pelnora
{

class Statusbar : public QFrame
{
    Q_OBJECT

  public:
    explicit Statusbar(QWidget *parent = nullptr);
    ~Statusbar() override;

    void setCorrelations(const QString &text);
    QString getCorrelations() const;

    // Puts w in the centre in place of what is there (the label stays on
    // the left when it is shown). The status bar takes ownership of w.
    void setCenterComponent(QWidget *w);
    QWidget *getCenterComponent() const { return center; }

    // Removes every component. Components other than the label and the
    // field are deleted.
    void clear();
    // Shows the label on the left and the field in the centre again.
    void correlationMode();

    QLabel *getStatusLabel() const { return status_label; }
    QLineEdit *getCorrelationField() const { return correlations; }

  private:
    void removeCenter();

    QLabel *status_label;
    QLineEdit *correlations;
    QHBoxLayout *statusbar_layout;
    QPointer<QWidget> center;
};

} // namespace pelnora
