#pragma once
// A label for a short text that must fit whatever room the layout leaves it: it is given the text
// in several forms, longest first, and shows the first one its width holds (the last one cut off
// with "…" when none fits). Its tooltip is always the longest form.

#include <QLabel>
#include <QStringList>

class FittedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit FittedLabel(QWidget* parent = nullptr);

    void setForms(const QStringList& forms);
    const QStringList& forms() const { return forms_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fit();

    QStringList forms_;
};
