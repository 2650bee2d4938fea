#pragma once
// Helpers of the main window's floating panels (status overlay, waving figure, notice).
#include <QColor>
#include <QWidget>

// A rounded-rectangle shape that fills its parent panel and follows the panel's size: the
// white box behind the status overlay and the waving figure. The panel is cut to the
// rounded outline, so the table shows through beyond the corners, and filled with the
// shape's colour inside it: opaque there, a text or picture on it that changes its size
// repaints the panel and not the table under it.
class TRoundedShape : public QWidget {
 public:
  TRoundedShape(const QColor& outline, const QColor& fill, QWidget* panel);

  QColor outline() const { return outline_; }
  QColor fill() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void FollowPanel();

  QColor outline_;
  QColor fill_;
};

// Moves `panel` to the middle of its parent; the halves are integer divisions.
void CentreInParent(QWidget* panel);
