#pragma once
// Helpers of the main window's floating panels (status overlay, waving figure, notice).
#include <QColor>
#include <QWidget>

// A rounded-rectangle shape that fills its parent panel and follows the panel's size: the
// white box behind the status overlay and the waving figure. The panel itself paints
// nothing, so the table shows through beyond the rounded corners.
class TRoundedShape : public QWidget {
 public:
  TRoundedShape(const QColor& outline, const QColor& fill, QWidget* panel);

  QColor outline() const { return outline_; }
  QColor fill() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QColor outline_;
  QColor fill_;
};

// Moves `panel` to the middle of its parent; the halves are integer divisions.
void CentreInParent(QWidget* panel);
