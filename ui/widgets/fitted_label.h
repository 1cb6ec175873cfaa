#pragma once
// A label for a short text that must fit whatever room the layout leaves it: it is given the text
// in several forms, longest first, and shows the first one its width holds (the last one cut off
// with "…" when none fits). Where a smallest size is set, a form that does not fit at the label's
// font is tried at smaller sizes down to it before the next, shorter form: all of a text in a
// slightly smaller font is worth more than part of it. Its tooltip is always the longest form.

#include <QLabel>
#include <QStringList>

class FittedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit FittedLabel(QWidget* parent = nullptr);

    void setForms(const QStringList& forms);
    const QStringList& forms() const { return forms_; }
    // The smallest point size a form may be drawn at; 0 (the default): the label's own size only.
    void setSmallestPointSize(qreal size);
    qreal smallestPointSize() const { return smallest_; }
    // The font the shown form is drawn at.
    const QFont& shownFont() const { return shownFont_; }

  protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fit();

    QStringList forms_;
    qreal smallest_ = 0;
    QFont shownFont_;
};
