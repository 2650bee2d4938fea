#include "uGridView.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int kSelectCol = 1;  // "1" ticked, "0" not
constexpr int kStatusCol = 7;

const QColor kYellow(255, 255, 0);
const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kGrey(128, 128, 128);
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);

// Keeps a flag set for the life of the object and puts the old value back.
class FlagGuard {
 public:
  explicit FlagGuard(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  ~FlagGuard() { flag_ = old_; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  bool& flag_;
  bool old_;
};

// Switches a widget's painting off for the life of the object. It switches it on again only
// when it was on before: Qt keeps a widget that was switched off by name off even after its
// parent is switched on again, so a widget that was off only through its parent is left alone.
class UpdatesOff {
 public:
  explicit UpdatesOff(QWidget* widget) : widget_(widget), wasOn_(widget->updatesEnabled()) {
    if (wasOn_) widget_->setUpdatesEnabled(false);
  }
  ~UpdatesOff() {
    if (wasOn_) widget_->setUpdatesEnabled(true);
  }
  UpdatesOff(const UpdatesOff&) = delete;
  UpdatesOff& operator=(const UpdatesOff&) = delete;

 private:
  QWidget* widget_;
  bool wasOn_;
};

QRect CheckRect(const QStyleOptionViewItem& option) {
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget),
                   style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget));
  return QStyle::alignedRect(option.direction, Qt::AlignCenter, size, option.rect);
}

// Paints every cell from the table's painting rules instead of the style's own selection
// look: the current row is blue with white text, whether the view has the focus or not.
class TAddonGridDelegate : public QStyledItemDelegate {
 public:
  TAddonGridDelegate(TAddonGridModel* model, QObject* parent)
      : QStyledItemDelegate(parent), model_(model) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* opt, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(opt, index);
    const TStringGrid& g = model_->grid();
    const int col = index.column();
    const int row = index.row() + 1;
    // Whole rows are selected, but the fixed number column never takes the selection look.
    const bool current = row == g.Row() && col >= g.FixedCols();
    const QColor face = opt->palette.color(QPalette::Active, QPalette::Button);
    const CellLook look =
        StringGrid1PrepareCanvas(g, col, row, current, model_->filterActive(), face);

    QColor bg = look.background;
    if (!bg.isValid() && col < g.FixedCols()) bg = face;  // a fixed cell's normal look
    if (bg.isValid()) opt->backgroundBrush = QBrush(bg);
    opt->palette.setColor(QPalette::Text, look.foreground);
    opt->palette.setColor(QPalette::HighlightedText, look.foreground);
    opt->font.setBold(look.bold);
    opt->font.setItalic(look.italic);
    opt->fontMetrics = QFontMetrics(opt->font);
    opt->displayAlignment = look.alignment;
    opt->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
  }

  // The check box sits in the middle of its cell, as the table has always shown it; the
  // style would put it at the left edge.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (index.column() != kSelectCol) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const bool ticked = cell.checkState == Qt::Checked;
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    cell.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    QStyleOptionViewItem box = option;  // the style's own colours for the box itself
    box.rect = CheckRect(option);
    box.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    box.state |= ticked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
  }

  // A left click on the box toggles it; the keys (Space) are the base class's, so they act
  // only while the check-box cell is the current one.
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    const QEvent::Type type = event->type();
    if (index.column() != kSelectCol ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
         type != QEvent::MouseButtonDblClick))
      return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() != Qt::LeftButton || !(option.state & QStyle::State_Enabled) ||
        !(model->flags(index) & Qt::ItemIsUserCheckable) ||
        !CheckRect(option).contains(me->position().toPoint()))
      return false;
    // The press goes on to the view, so the row becomes current as with any click; a
    // double click must not toggle a third time.
    if (type == QEvent::MouseButtonPress) return false;
    if (type == QEvent::MouseButtonDblClick) return true;
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  }

 private:
  TAddonGridModel* model_;
};

}  // namespace

CellLook StringGrid1PrepareCanvas(const TStringGrid& grid, int aCol, int aRow,
                                  bool selectedOrFocused, bool filterActive,
                                  const QColor& buttonFace) {
  CellLook look;
  look.foreground = kBlack;
  // Every cell of a row is judged by the same row values.
  const std::string& selected = grid.Cell(kSelectCol, aRow);
  const std::string& status = grid.Cell(kStatusCol, aRow);

  // Stripes on rows 2, 4, 6 ...; the number column keeps its own face.
  if (aCol > 0 && aRow > 0 && aRow % 2 == 0) look.background = buttonFace;
  if (aCol == 0 || aCol == kStatusCol) look.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
  if (selected == "1") {
    if (status == "New") {
      look.background = kYellow;
    } else if (status == "Updated") {
      look.background = kLime;
    } else if (status == "Error") {
      look.background = kRed;
    }
    look.bold = true;
  }
  if (selected == "0") {
    look.foreground = kGrey;
    look.bold = false;
    look.italic = true;
  } else {
    look.foreground = kBlack;
  }
  if (aRow == 0) {
    look.foreground = filterActive ? kBlue : kBlack;
    look.bold = filterActive;
    look.italic = false;
  }
  if (selectedOrFocused) {
    look.background = kBlue;
    look.foreground = kWhite;
  }
  return look;
}

quint32 FitRowsToFilterText(TStringGrid& grid, const QString& text, int fromRow, int toRow) {
  const QString f = text.toLower();
  const int h = grid.RowHeight(0);
  const int lastCol = grid.ColCount() - 1;
  fromRow = std::max(fromRow, 1);
  toRow = std::min(toRow, grid.RowCount() - 1);
  quint32 shown = 0;
  GridUpdate update(grid);
  for (int r = fromRow; r <= toRow; ++r) {
    bool match = f.isEmpty();
    for (int c = 1; c <= lastCol && !match; ++c)
      match = QString::fromUtf8(grid.Cell(c, r)).toLower().contains(f);
    grid.SetRowHeight(r, match ? h : 0);
    if (match) ++shown;
  }
  return shown;
}

quint32 FilterAddonList(TStringGrid& grid, const QString& text) {
  const quint32 shown = FitRowsToFilterText(grid, text, 1, grid.RowCount() - 1);
  // After the fitting's EndUpdate, so that the view hears of it even when no height changed.
  if (grid.RowCount() > 1) grid.SetRow(1);
  return shown;
}

void ShowAllRows(TStringGrid& grid) {
  GridUpdate update(grid);
  if (grid.RowCount() > 0 && grid.RowHeight(0) <= 0)
    grid.SetRowHeight(0, grid.DefaultRowHeight());
  const int h = grid.RowHeight(0);
  for (int r = 1; r < grid.RowCount(); ++r) grid.SetRowHeight(r, h);
}

// ---------------------------------------------------------------------------------------
// TAddonGridModel

TAddonGridModel::TAddonGridModel(TStringGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid) {
  rows_ = std::max(0, grid_.RowCount() - 1);
  cols_ = grid_.ColCount();
  grid_.SetObserver(this);
}

TAddonGridModel::~TAddonGridModel() { grid_.SetObserver(nullptr); }

int TAddonGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int TAddonGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : cols_;
}

QVariant TAddonGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int col = index.column();
  const int row = index.row() + 1;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      if (col == kSelectCol) return {};  // shown as the check box only
      return QString::fromUtf8(grid_.Cell(col, row));
    case Qt::CheckStateRole:
      if (col != kSelectCol) return {};
      return static_cast<int>(grid_.Cell(col, row) == "1" ? Qt::Checked : Qt::Unchecked);
    default:
      return {};
  }
}

bool TAddonGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != kSelectCol || role != Qt::CheckStateRole)
    return false;
  const bool ticked = value.toInt() == Qt::Checked;
  // The grid's notice (GridCellChanged) sends dataChanged.
  grid_.SetCell(kSelectCol, index.row() + 1, ticked ? "1" : "0");
  return true;
}

Qt::ItemFlags TAddonGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (index.column() == kSelectCol) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant TAddonGridModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || section < 0 || section >= cols_) return {};
  if (role == Qt::DisplayRole) {
    if (const TGridColumn* def = grid_.ColumnFor(section)) return QString::fromStdString(def->Title);
    return QString::fromUtf8(grid_.Cell(section, 0));
  }
  if (role != Qt::ForegroundRole && role != Qt::FontRole && role != Qt::TextAlignmentRole &&
      role != Qt::BackgroundRole)
    return {};
  const QColor face = QApplication::palette().color(QPalette::Button);
  const CellLook look = StringGrid1PrepareCanvas(grid_, section, 0, false, filterActive_, face);
  switch (role) {
    case Qt::ForegroundRole:
      return QBrush(look.foreground);
    case Qt::FontRole: {
      QFont font = QApplication::font("QHeaderView");
      font.setBold(look.bold);
      font.setItalic(look.italic);
      return font;
    }
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(look.alignment);
    default:
      return look.background.isValid() ? QVariant(QBrush(look.background)) : QVariant();
  }
}

void TAddonGridModel::setFilterActive(bool on) {
  if (filterActive_ == on) return;
  filterActive_ = on;
  if (cols_ > 0) emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
}

void TAddonGridModel::GridChanged() {
  if (ignoreGridChanged_) return;
  const int rows = std::max(0, grid_.RowCount() - 1);
  const int cols = grid_.ColCount();
  if (rows != rows_ || cols != cols_) {
    beginResetModel();
    rows_ = rows;
    cols_ = cols;
    endResetModel();
  } else {
    // Same shape: keep the view's selection and scroll position, just show the new texts.
    GridRepaint();
  }
  emit structureChanged();
}

void TAddonGridModel::GridCellChanged(int col, int row) {
  if (row == 0) {
    if (col >= 0 && col < cols_) emit headerDataChanged(Qt::Horizontal, col, col);
    return;
  }
  // Column 1 and the status decide the look of the whole row.
  if (row - 1 < rows_ && cols_ > 0) emit dataChanged(index(row - 1, 0), index(row - 1, cols_ - 1));
}

void TAddonGridModel::GridRowHeightChanged(int row) { emit rowHeightChanged(row); }

void TAddonGridModel::GridCurrentChanged() { emit currentChangedByGrid(); }

void TAddonGridModel::GridRepaint() {
  if (cols_ <= 0) return;
  if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
  emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
}

// ---------------------------------------------------------------------------------------
// TAddonGridView

TAddonGridView::TAddonGridView(TStringGrid& grid, QWidget* parent)
    : QTableView(parent), model_(new TAddonGridModel(grid, this)) {
  setModel(model_);
  setItemDelegate(new TAddonGridDelegate(model_, this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);  // only the check box changes a cell
  setSortingEnabled(false);  // the grid sorts itself on a title click
  setWordWrap(false);
  setShowGrid(true);
  setAlternatingRowColors(false);  // the stripes follow the grid's row numbers
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

  QHeaderView* vh = verticalHeader();
  vh->hide();
  vh->setMinimumSectionSize(1);
  vh->setSectionResizeMode(QHeaderView::Fixed);

  QHeaderView* hh = horizontalHeader();
  hh->setSectionsClickable(true);
  hh->setHighlightSections(false);
  hh->setSortIndicatorShown(false);
  hh->setStretchLastSection(false);
  hh->setMinimumSectionSize(1);
  hh->setSectionResizeMode(QHeaderView::Interactive);

  // The title row is a widget of its own, whose presses never reach mousePressEvent.
  hh->viewport()->installEventFilter(this);
  connect(hh, &QHeaderView::sectionClicked, this, [this](int section) {
    this->grid().TitleClick(section);
  });
  connect(hh, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
    if (syncing_) return;
    model_->setIgnoreGridChanged(true);
    this->grid().SetColWidth(section, size);
    model_->setIgnoreGridChanged(false);
  });
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) { currentChangedByView(current); });
  connect(model_, &TAddonGridModel::structureChanged, this, &TAddonGridView::syncFromGrid);
  connect(model_, &TAddonGridModel::rowHeightChanged, this, &TAddonGridView::syncRow);
  connect(model_, &TAddonGridModel::currentChangedByGrid, this,
          &TAddonGridView::selectCurrentFromGrid);
  syncFromGrid();
}

void TAddonGridView::cellAt(const QPoint& viewportPos, int& aCol, int& aRow) const {
  const QModelIndex index = indexAt(viewportPos);
  if (!index.isValid()) {
    aCol = -1;
    aRow = -1;
    return;
  }
  aCol = index.column();
  aRow = index.row() + 1;
}

void TAddonGridView::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    // The handler decides what becomes current; the view leaves the selection alone.
    e->accept();
    emit rightButtonPressed(e->position().toPoint());
    return;
  }
  QTableView::mousePressEvent(e);
}

bool TAddonGridView::eventFilter(QObject* watched, QEvent* e) {
  const bool onTitles = watched == horizontalHeader()->viewport();
  if (onTitles && (e->type() == QEvent::MouseButtonPress ||
                   e->type() == QEvent::MouseButtonRelease ||
                   e->type() == QEvent::MouseButtonDblClick)) {
    auto* me = static_cast<QMouseEvent*>(e);
    if (me->button() == Qt::RightButton) {
      if (e->type() == QEvent::MouseButtonPress) {
        const QPoint inView = horizontalHeader()->viewport()->mapTo(this, me->position().toPoint());
        emit rightButtonPressed(viewport()->mapFrom(this, inView));
      }
      return true;
    }
  }
  return QTableView::eventFilter(watched, e);
}

void TAddonGridView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    e->accept();
    return;
  }
  QTableView::mouseReleaseEvent(e);
}

void TAddonGridView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    e->accept();
    return;
  }
  QTableView::mouseDoubleClickEvent(e);
}

void TAddonGridView::syncRow(int gridRow) {
  const int m = gridRow - 1;
  if (m < 0 || m >= model_->rowCount()) return;
  const int h = grid().RowHeight(gridRow);
  const bool hide = h <= 0;
  if (isRowHidden(m) != hide) setRowHidden(m, hide);
  if (!hide && rowHeight(m) != h) setRowHeight(m, h);
}

void TAddonGridView::syncFromGrid() {
  FlagGuard guard(syncing_);
  const TStringGrid& g = grid();
  {
    // Thousands of columns or rows may change their width, height or hidden state at once.
    // While the view paints, every section resized makes its header work out where that
    // section now lies on screen, a walk over all the sections before it; with painting off
    // a resize only records the size, and the headers are laid out once afterwards.
    UpdatesOff paintOnceAtTheEnd(this);
    verticalHeader()->setDefaultSectionSize(g.DefaultRowHeight());
    for (int c = 0; c < model_->columnCount(); ++c)
      if (columnWidth(c) != g.ColWidth(c)) setColumnWidth(c, g.ColWidth(c));
    for (int r = 1; r <= model_->rowCount(); ++r) syncRow(r);
  }
  setEnabled(g.Enabled());
  applyCurrentFromGrid();
  viewport()->update();
}

void TAddonGridView::selectCurrentFromGrid() {
  // A change the view itself just wrote into the grid comes back here: nothing to do.
  if (syncing_) return;
  FlagGuard guard(syncing_);
  applyCurrentFromGrid();
}

void TAddonGridView::applyCurrentFromGrid() {
  const TStringGrid& g = grid();
  QItemSelectionModel* sel = selectionModel();
  const int r = g.Row();
  const int cols = model_->columnCount();
  if (r >= 1 && r - 1 < model_->rowCount() && cols > 0) {
    int c = g.Col();
    if (c < 0 || c >= cols)
      c = sel->currentIndex().isValid() ? sel->currentIndex().column() : std::min(kSelectCol, cols - 1);
    const QModelIndex index = model_->index(r - 1, c);
    if (index != sel->currentIndex() || !sel->isRowSelected(r - 1, {})) {
      sel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      scrollTo(index);
    }
  } else if (sel->currentIndex().isValid() || sel->hasSelection()) {
    sel->clear();
  }
  viewport()->update();
}

void TAddonGridView::currentChangedByView(const QModelIndex& current) {
  viewport()->update();  // the old and the new current row change their look
  if (syncing_ || !current.isValid()) return;
  FlagGuard guard(syncing_);
  grid().SetCol(current.column());
  grid().SetRow(current.row() + 1);
}
