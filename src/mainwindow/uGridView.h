#pragma once
// The Qt face of the addon table: a model over the one TStringGrid (no copy of the cells),
// a delegate that paints rows by status and selection, and the view StringGrid1 shows.
#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QStyledItemDelegate>
#include <QTableView>

#include "StringGrid.h"

// What the painting rules decide for one cell (the table's PrepareCanvas event).
struct CellLook {
  QColor background;  // invalid: the view's own background
  QColor foreground;
  bool bold = false;
  bool italic = false;
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// The painting rules for cell (aCol, aRow). selectedOrFocused: the cell is drawn as part of
// the current row. buttonFace: the system's button-face colour used for the stripes.
CellLook StringGrid1PrepareCanvas(const TStringGrid& grid, int aCol, int aRow,
                                  bool selectedOrFocused, bool filterActive,
                                  const QColor& buttonFace);

// Row filter helpers on the grid itself: the row heights are the filter's whole state.
// FitRowsToFilterText gives the data rows fromRow..toRow (clamped to the table) the heights
// the text asks for: the title row's height where a row holds the text in one of its columns
// 1 on (case folded), 0 where it does not; an empty text shows them all. It leaves the
// current row alone and answers the number of those rows shown.
// FilterAddonList fits every data row to the text, makes row 1 current, and answers the
// number of rows shown.
// ShowAllRows shows every row: a title row of height 0 (a damaged or hand-written database
// file) would hide every row shown at its height, so it first gets the default height; then
// every data row gets the title row's height.
quint32 FitRowsToFilterText(TStringGrid& grid, const QString& text, int fromRow, int toRow);
quint32 FilterAddonList(TStringGrid& grid, const QString& text);
void ShowAllRows(TStringGrid& grid);

class TAddonGridModel : public QAbstractTableModel, public GridObserver {
  Q_OBJECT
 public:
  explicit TAddonGridModel(TStringGrid& grid, QObject* parent = nullptr);
  ~TAddonGridModel() override;
  TStringGrid& grid() { return grid_; }

  // Model rows and columns are the grid's data rows (1..RowCount-1) and all its columns;
  // the title row becomes the horizontal header, column 0 is shown as a normal column.
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

  bool filterActive() const { return filterActive_; }
  void setFilterActive(bool on);  // repaints the titles

  // While set, GridChanged() is ignored: the view sets it around a change it makes itself
  // (a column width dragged by the user) so that the grid's notice does not reset the model.
  void setIgnoreGridChanged(bool on) { ignoreGridChanged_ = on; }

  // GridObserver
  void GridChanged() override;
  void GridCellChanged(int col, int row) override;
  void GridRowHeightChanged(int row) override;
  void GridCurrentChanged() override;
  void GridRepaint() override;

 signals:
  void rowHeightChanged(int gridRow);
  void currentChangedByGrid();
  void structureChanged();

 private:
  TStringGrid& grid_;
  bool filterActive_ = false;
  bool ignoreGridChanged_ = false;
  int rows_ = 0;
  int cols_ = 0;
};

class TAddonGridView : public QTableView {
  Q_OBJECT
 public:
  explicit TAddonGridView(TStringGrid& grid, QWidget* parent = nullptr);
  TAddonGridModel* gridModel() const { return model_; }
  TStringGrid& grid() { return model_->grid(); }
  const TStringGrid& grid() const { return model_->grid(); }

  // Shorthand for gridModel()->setFilterActive(on): the titles turn blue and bold.
  void setFilterActive(bool on) { model_->setFilterActive(on); }

  // Grid cell under a point of the viewport; (-1, -1) when on no cell.
  void cellAt(const QPoint& viewportPos, int& aCol, int& aRow) const;

 signals:
  // Right button pressed over the table, its title row included (viewport coordinates, so a
  // point on the title row lies above the viewport and hits no cell); handlers look up the
  // cell.
  void rightButtonPressed(const QPoint& viewportPos);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void syncFromGrid();  // row heights, column widths, current row
  void syncRow(int gridRow);  // hidden state and height of one row
  void selectCurrentFromGrid();  // the grid's current row changed
  void applyCurrentFromGrid();   // current index and selection := the grid's current row
  void currentChangedByView(const QModelIndex& current);
  TAddonGridModel* model_;
  bool syncing_ = false;  // the view is being set from the grid: no write-back
};
