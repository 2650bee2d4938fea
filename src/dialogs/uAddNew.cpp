// The add-addon dialog's components, its modes, the result grid's marks and the list of
// entries with its hand-over. The search command lives in uAddNew_search.cpp.
#include "uAddNew.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "TextUtil.h"
#include "uDialogSeam.h"
#include "uGeneralError.h"
#include "uSharedResources.h"
#include "ulanguage.h"

TfrmAddNew* frmAddNew = nullptr;
// Number of result rows whose mark is on, shown as the first figure of the result line; the
// mouse-down handler, the check-box handler and ResetResults keep it in step with the marks.
int32_t SelectedResultCount = 0;
// Set on each show and used by FormResize as the width the splitter area needs besides the two
// groups: 2*5 + handle 5 + 2*5 = 25.
int32_t MinPanelsWidth = 0;

namespace {

constexpr int kSpacing = 5;        // border spacing of the groups and panels
constexpr int kSplitterWidth = 5;
// Model column numbers of the result grid; column 0 exists but stays hidden, so these keep their
// values.
constexpr int kColMark = 1;
constexpr int kColName = 2;
constexpr int kColUrl = 3;

// Paints the result rows: stripes on even rows, bold text on marked rows, the current row
// in pure blue.
class ResultRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // Runs for every painted cell, so a mark or a current row changes the look of the whole row. The
  // grid row is counted from 1, so model rows 1, 3, 5 (grid rows 2, 4, 6) get the stripe. A
  // selected or focused row's blue replaces the stripe, and its text turns white.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const int gridRow = index.row() + 1;
    if (index.column() > 0 && gridRow % 2 == 0)
      option->backgroundBrush = option->palette.brush(QPalette::Button);
    const QModelIndex mark = index.sibling(index.row(), kColMark);
    // The mark lives only in column 1, so every cell reads it from its sibling there to decide on
    // bold text.
    if (mark.data(Qt::CheckStateRole).toInt() == Qt::Checked) option->font.setBold(true);
    if (option->state & (QStyle::State_Selected | QStyle::State_HasFocus)) {
      const QColor blue(0, 0, 255);
      option->backgroundBrush = blue;
      option->palette.setColor(QPalette::Highlight, blue);
      option->palette.setColor(QPalette::HighlightedText, Qt::white);
      option->palette.setColor(QPalette::Text, Qt::white);
    }
  }
};

}  // namespace

TfrmAddNew::TfrmAddNew(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAddNew"));
  InitSharedResources();  // the search and add-all icons
  CreateComponents();
  // The minimum equals the starting size, so the dialog never shrinks below 680 by 500; the
  // splitter's starting sizes of 380 and 300 add up to that width.
  resize(680, 500);
  setMinimumSize(680, 500);
}

// The two pointers are not owned and either may be null; FormCloseQuery writes through them when
// the dialog closes, so they must be set before it closes for the caller to get the list.
void TfrmAddNew::SetHandOver(QStringList* newAddonUrls, bool* addDialogConfirmed) {
  handOverUrls_ = newAddonUrls;
  handOverConfirmed_ = addDialogConfirmed;
}

void TfrmAddNew::CreateComponents() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(kSpacing);

  // ---- top band: search group and site choice
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::NoFrame);
  Panel1->setMinimumHeight(77);
  auto* top = new QHBoxLayout(Panel1);
  top->setContentsMargins(kSpacing, kSpacing, kSpacing, 0);
  top->setSpacing(kSpacing);

  grpSearch = new QGroupBox(Panel1);
  grpSearch->setObjectName(QStringLiteral("grpSearch"));
  auto* search = new QGridLayout(grpSearch);
  search->setContentsMargins(kSpacing, kSpacing, 2, 2);
  txtSearch = new QLineEdit(grpSearch);
  txtSearch->setObjectName(QStringLiteral("txtSearch"));
  cmdSearch = new QToolButton(grpSearch);
  cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
  cmdSearch->setIcon(QIcon(QStringLiteral(":/icons/web.svg")));
  cmdSearch->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  cmdSearch->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  chkDirectURL = new QCheckBox(grpSearch);
  chkDirectURL->setObjectName(QStringLiteral("chkDirectURL"));
  chkSearchEng = new QCheckBox(grpSearch);
  chkSearchEng->setObjectName(QStringLiteral("chkSearchEng"));
  // Text box across the first two cells of row 0, search button down both rows at column 2, the
  // two check boxes under the text box.
  search->addWidget(txtSearch, 0, 0, 1, 2);
  search->addWidget(cmdSearch, 0, 2, 2, 1);
  search->addWidget(chkDirectURL, 1, 0, Qt::AlignLeft);
  search->addWidget(chkSearchEng, 1, 1, Qt::AlignRight);
  top->addWidget(grpSearch, 1);

  RadioGroup1 = new QGroupBox(Panel1);
  RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
  RadioGroup1->setFixedWidth(224);
  auto* sites = new QGridLayout(RadioGroup1);
  // Button ids equal the loop index and the order of siteButtons_, which ItemIndex and
  // RadioGroup1SelectionChanged rely on (2 is ElvUI, 3 is Tukui).
  auto* siteGroup = new QButtonGroup(RadioGroup1);
  // Site names are fixed texts, not translated.
  const char* const names[] = {"Curseforge", "WoWInterface", "ElvUI", "Tukui"};
  for (int i = 0; i < 4; ++i) {
    auto* b = new QRadioButton(QString::fromLatin1(names[i]), RadioGroup1);
    b->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(i));
    // Two per row: 0 at (0,0), 1 at (0,1), 2 at (1,0), 3 at (1,1).
    sites->addWidget(b, i / 2, i % 2);
    siteGroup->addButton(b, i);
    siteButtons_.push_back(b);
  }
  // Checked before the idToggled connection is made below, so no handler runs for this first
  // choice.
  siteButtons_[0]->setChecked(true);
  top->addWidget(RadioGroup1, 0);
  root->addWidget(Panel1, 0);

  // ---- middle area: results, splitter, list
  Panel2 = new QFrame(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setFrameShape(QFrame::NoFrame);
  auto* middle = new QHBoxLayout(Panel2);
  middle->setContentsMargins(0, 0, 0, 0);
  Panel2Splitter = new QSplitter(Qt::Horizontal, Panel2);
  Panel2Splitter->setObjectName(QStringLiteral("Panel2Splitter"));
  Panel2Splitter->setHandleWidth(kSplitterWidth);
  Panel2Splitter->setChildrenCollapsible(false);
  middle->addWidget(Panel2Splitter);

  grpResult = new QGroupBox(Panel2Splitter);
  grpResult->setObjectName(QStringLiteral("grpResult"));
  grpResult->setMinimumWidth(120);
  auto* result = new QGridLayout(grpResult);
  result->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
  StringGridResult = new QTableWidget(0, 4, grpResult);
  StringGridResult->setObjectName(QStringLiteral("StringGridResult"));
  StringGridResult->setHorizontalHeaderLabels(
      {QString(), QString(), QStringLiteral("Name"), QStringLiteral("URL")});
  // The row numbers are the grid's fixed column: its vertical header, which stays in view
  // when the grid scrolls sideways. Column 0 of the model stays empty and hidden, so the
  // columns keep their numbers (1 mark, 2 name, 3 address).
  QHeaderView* numbers = StringGridResult->verticalHeader();
  numbers->setMinimumWidth(30);
  numbers->setSectionsClickable(false);  // a number never becomes the current cell
  numbers->setSectionResizeMode(QHeaderView::Fixed);
  StringGridResult->setCornerButtonEnabled(false);
  StringGridResult->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGridResult->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGridResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGridResult->setTextElideMode(Qt::ElideRight);
  StringGridResult->setWordWrap(false);
  StringGridResult->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  StringGridResult->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  StringGridResult->setShowGrid(true);
  StringGridResult->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  StringGridResult->setItemDelegate(new ResultRowDelegate(StringGridResult));
  const int widths[] = {30, 60, 124, 124};
  for (int c = 0; c < 4; ++c) StringGridResult->setColumnWidth(c, widths[c]);
  StringGridResult->setColumnHidden(0, true);
  // Without tracking, the viewport sends move events only while a button is held, and the name
  // tooltip would not follow the pointer.
  StringGridResult->setMouseTracking(true);
  // The dialog's eventFilter gets the viewport's mouse events before the table itself does.
  StringGridResult->viewport()->installEventFilter(this);
  cmdAddAll = new QToolButton(grpResult);
  cmdAddAll->setObjectName(QStringLiteral("cmdAddAll"));
  cmdAddAll->setIcon(QIcon(QStringLiteral(":/icons/add.svg")));
  cmdAddAll->setIconSize(QSize(24, 24));
  cmdAddAll->setFixedWidth(42);
  cmdAddAll->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  lblResults = new QLabel(grpResult);
  lblResults->setObjectName(QStringLiteral("lblResults"));
  lblResults->setTextFormat(Qt::PlainText);
  result->addWidget(StringGridResult, 0, 0);
  result->addWidget(cmdAddAll, 0, 1);
  result->addWidget(lblResults, 1, 0, 1, 2);
  Panel2Splitter->addWidget(grpResult);

  grpAddNew = new QGroupBox(Panel2Splitter);
  grpAddNew->setObjectName(QStringLiteral("grpAddNew"));
  grpAddNew->setMinimumWidth(120);
  auto* list = new QVBoxLayout(grpAddNew);
  list->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
  ListBox1 = new QListWidget(grpAddNew);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox1->viewport()->installEventFilter(this);
  lblAddNew = new QLabel(grpAddNew);
  lblAddNew->setObjectName(QStringLiteral("lblAddNew"));
  lblAddNew->setTextFormat(Qt::PlainText);
  list->addWidget(ListBox1, 1);
  list->addWidget(lblAddNew, 0);
  Panel2Splitter->addWidget(grpAddNew);
  // On resizing, the list group takes all growth and shrinkage while the result group keeps its
  // width; FormResize narrows the result group when the list would be pushed off the right edge.
  Panel2Splitter->setStretchFactor(0, 0);
  Panel2Splitter->setStretchFactor(1, 1);
  Panel2Splitter->setSizes({380, 680 - 380});
  // Handle 1 lies between the result and list groups; SetDirectAddressLayout hides it along with
  // the result group.
  Splitter1 = Panel2Splitter->handle(1);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  // The groups keep their own 5 px border inside the splitter's area.
  Panel2Splitter->setContentsMargins(kSpacing, 0, kSpacing, 0);
  root->addWidget(Panel2, 1);

  // ---- bottom row: OK and Cancel, neither of them the default button
  ButtonPanel1 = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ButtonPanel1->setObjectName(QStringLiteral("ButtonPanel1"));
  // Auto-default off, so a focused OK or Cancel does not become the button that Enter presses.
  for (QAbstractButton* b : ButtonPanel1->buttons()) {
    if (auto* pb = qobject_cast<QPushButton*>(b)) {
      pb->setAutoDefault(false);
      pb->setDefault(false);
    }
  }
  ButtonPanel1->setContentsMargins(kSpacing, 0, kSpacing, kSpacing);
  root->addWidget(ButtonPanel1, 0);

  // ---- handlers; an error any of them lets through goes to the general error box
  auto guarded = [this](auto&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      ShowGeneralError(this, QString::fromUtf8(e.what()));
    }
  };
  // accept and reject both end in the overridden done, where FormCloseQuery may keep the dialog
  // open.
  connect(ButtonPanel1, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(ButtonPanel1, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(cmdSearch, &QToolButton::clicked, this, [=, this] { guarded([this] { cmdSearchClick(); }); });
  // Enter in the text box runs the search and goes no further (eventFilter).
  txtSearch->installEventFilter(this);
  connect(cmdAddAll, &QToolButton::clicked, this, [=, this] { guarded([this] { cmdAddAllClick(); }); });
  connect(chkDirectURL, &QCheckBox::toggled, this,
          [=, this] { guarded([this] { chkDirectURLChange(); }); });
  // idToggled fires for the button turned off as well as for the one turned on; only the latter
  // runs the handler, so it runs once per change.
  connect(siteGroup, &QButtonGroup::idToggled, this, [=, this](int, bool checked) {
    if (checked) guarded([this] { RadioGroup1SelectionChanged(); });
  });
  // itemChanged also fires when AppendResult fills the name and address cells; the column test
  // skips those.
  connect(StringGridResult, &QTableWidget::itemChanged, this, [=, this](QTableWidgetItem* item) {
    if (item->column() != kColMark) return;
    // The mark makes the whole row bold or plain, but the grid repaints only the cell that
    // changed: the row's other cells are repainted with it.
    for (int c = 0; c < StringGridResult->columnCount(); ++c)
      StringGridResult->update(StringGridResult->model()->index(item->row(), c));
    // settingMark_ is true while the code itself sets marks (AppendResult, SetMark, ResetResults),
    // so the count changes here only for a click on the check box; SetMark's caller adjusts the
    // count itself.
    if (settingMark_) return;
    // Handlers count rows from 1, as the grid's row numbers do.
    guarded([&] { StringGridResultCheckboxToggled(item->row() + 1); });
  });
}

// ---------------------------------------------------------------- grid and list access
int TfrmAddNew::ItemIndex() const {
  // Returns -1 only when no button is checked.
  for (std::size_t i = 0; i < siteButtons_.size(); ++i)
    if (siteButtons_[i]->isChecked()) return static_cast<int>(i);
  return -1;
}

void TfrmAddNew::SetItemIndex(int index) {
  // An index outside 0..3 leaves the choice unchanged.
  if (index < 0 || index >= static_cast<int>(siteButtons_.size())) return;
  siteButtons_[static_cast<std::size_t>(index)]->setChecked(true);
}

int TfrmAddNew::ResultRows() const { return StringGridResult->rowCount(); }

QString TfrmAddNew::ResultCell(int col, int row) const {
  // Rows are counted from 1, so row 1 reads model row 0; a missing cell gives an empty string.
  const QTableWidgetItem* item = StringGridResult->item(row - 1, col);
  if (!item) return {};
  // The mark is answered as the text "1" or "0", which the callers compare against.
  if (col == kColMark)
    return item->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
  return item->text();
}

void TfrmAddNew::ResultCellAt(const QPoint& pos, int& col, int& row) const {
  // Only the viewport is hit-tested, so the row-number header never yields a cell. Outside any
  // cell both values become -1.
  const QModelIndex index = StringGridResult->indexAt(pos);
  col = index.isValid() ? index.column() : -1;
  row = index.isValid() ? index.row() + 1 : -1;
}

QString TfrmAddNew::EntryLine() const {
  // For example, 3 entries give "3" followed by the translated label text.
  return QString::number(ListBox1->count()) + LangText("LangAddNewlblAddNew");
}

QString TfrmAddNew::ResultLine() const {
  // For example, 2 marked out of 7 rows gives "2/7" followed by the translated label text.
  return QString::number(SelectedResultCount) + QStringLiteral("/") +
         QString::number(ResultRows()) + LangText("LangAddNewlblResults");
}

bool TfrmAddNew::ListHolds(const QString& entry) const {
  for (int i = 0; i < ListBox1->count(); ++i)
    if (ListBox1->item(i)->text().compare(entry, Qt::CaseInsensitive) == 0) return true;
  return false;
}

void TfrmAddNew::AppendEntry(const QString& entry) { ListBox1->addItem(entry); }

void TfrmAddNew::AppendResult(const QString& name, const QString& address) {
  // Guards the itemChanged signals from setItem and setCheckState, so a new, unmarked row never
  // changes SelectedResultCount.
  settingMark_ = true;
  const int r = StringGridResult->rowCount();
  StringGridResult->insertRow(r);
  auto* mark = new QTableWidgetItem();
  // Only the mark cell is user-checkable; no cell is editable.
  mark->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  mark->setCheckState(Qt::Unchecked);
  StringGridResult->setItem(r, kColMark, mark);
  for (const auto& [col, text] : {std::pair{kColName, name}, std::pair{kColUrl, address}}) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    StringGridResult->setItem(r, col, item);
  }
  settingMark_ = false;
}

void TfrmAddNew::SetMark(int row, bool on) {
  // Changes only the mark; the caller must adjust SelectedResultCount to match.
  QTableWidgetItem* item = StringGridResult->item(row - 1, kColMark);
  if (!item) return;
  settingMark_ = true;
  item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  settingMark_ = false;
}

void TfrmAddNew::RefreshMarkState() {
  lblResults->setText(ResultLine());
  // Add-all is usable only while at least one row is marked.
  cmdAddAll->setEnabled(SelectedResultCount > 0);
}

void TfrmAddNew::FinishResults() {
  // Making the first row current would scroll a name wider than the grid into view, hiding
  // the check boxes: the results show from where the grid stands, at the left after a reset.
  QScrollBar* across = StringGridResult->horizontalScrollBar();
  // setCurrentCell and resizeColumnsToContents may scroll sideways; the saved position is put back
  // after both.
  const int position = across->value();
  if (ResultRows() > 0) StringGridResult->setCurrentCell(0, kColName);
  StringGridResult->resizeColumnsToContents();
  across->setValue(position);
  lblResults->setText(ResultLine());
}

// ---------------------------------------------------------------- routines
void TfrmAddNew::ResetResults() {
  // The count is cleared together with the rows, so it never counts marks of rows that are gone.
  SelectedResultCount = 0;
  // Removes the red background that a rejected direct address gives the text box.
  txtSearch->setPalette(QPalette());  // back to the inherited colours
  settingMark_ = true;
  // Clearing the rows removes every mark without the check-box handler counting down.
  StringGridResult->setRowCount(0);
  settingMark_ = false;
  // The columns keep the widths of the last results; the next ones start at the left.
  StringGridResult->horizontalScrollBar()->setValue(0);
  lblResults->clear();
  cmdAddAll->setEnabled(false);
}

void TfrmAddNew::EnableSearch(bool on) {
  // The list group and the site choice stay enabled, so the player can still pick another site or
  // edit the list while searching is off.
  for (QWidget* w : {static_cast<QWidget*>(grpSearch), static_cast<QWidget*>(cmdSearch),
                     static_cast<QWidget*>(txtSearch), static_cast<QWidget*>(chkDirectURL),
                     static_cast<QWidget*>(grpResult), static_cast<QWidget*>(StringGridResult),
                     static_cast<QWidget*>(lblResults)})
    w->setEnabled(on);
  // With searching on, add-all follows the mark count; with it off, it is always disabled.
  cmdAddAll->setEnabled(on && SelectedResultCount > 0);
}

// ---------------------------------------------------------------- handlers
void TfrmAddNew::SetCaptions() {
  setWindowTitle(LangText("LangMnuAddAddon"));
  // The search group's title follows the direct-address box, as SetDirectAddressLayout sets it.
  grpSearch->setTitle(chkDirectURL->isChecked() ? LangText("LangReqBoxAddonUrlText")
                                                : LangText("LangAddNewGrpSearch"));
  chkDirectURL->setText(LangText("LangAddNewChkDirectUrl"));
  chkSearchEng->setText(LangText("LangAddNewChkSearchEng"));
  chkSearchEng->setToolTip(LangText("LangAddNewChkSearchEngHint"));
  cmdSearch->setText(LangText("LangAddNewCmdSearch"));
  RadioGroup1->setTitle(LangText("LangAddNewRadioGroup1"));
  grpResult->setTitle(LangText("LangAddNewGrpResult"));
  grpAddNew->setTitle(LangText("LangAddNewGrpAddNew"));
  ListBox1->setToolTip(LangText("LangAddNewListBox1Hint"));
}

// The dialog comes back to the front after a search's message box, after the browser that a
// right click opened, after the player looked at another window: what was collected stays.
// Only the texts are set again, so a language switch shows.
void TfrmAddNew::FormActivate() { SetCaptions(); }

void TfrmAddNew::FormShow() {
  SetCaptions();
  // Recomputed on each show from the actual handle width, for example 10 + 5 + 10 = 25.
  MinPanelsWidth = 2 * kSpacing + Panel2Splitter->handleWidth() + 2 * kSpacing;
  // Each opening starts empty: results, label and list are cleared and the first site is chosen;
  // the direct-address box and its layout are left as they were.
  ResetResults();
  SetItemIndex(0);
  EnableSearch(true);
  lblAddNew->clear();
  ListBox1->clear();
}

void TfrmAddNew::FormCloseQuery(bool okPressed, bool& canClose) {
  // Cancel, Escape or closing the window reports no confirmation and leaves the URL list
  // untouched.
  canClose = true;
  if (!okPressed) {
    if (handOverConfirmed_) *handOverConfirmed_ = false;
    return;
  }
  // OK with an empty list keeps the dialog open.
  if (ListBox1->count() == 0) {
    canClose = false;
    return;
  }
  if (handOverUrls_) {
    // The caller's list is replaced by the entries in the order shown.
    handOverUrls_->clear();
    for (int i = 0; i < ListBox1->count(); ++i) handOverUrls_->append(ListBox1->item(i)->text());
  }
  if (handOverConfirmed_) *handOverConfirmed_ = true;
}

void TfrmAddNew::done(int r) {
  // Every way of closing passes here, since accept, reject and Escape all end in done; only
  // Accepted counts as OK.
  bool canClose = true;
  FormCloseQuery(r == QDialog::Accepted, canClose);
  if (canClose) QDialog::done(r);
}

void TfrmAddNew::FormResize() {
  // In direct-address mode the result group is hidden and the list fills the area, so nothing is
  // adjusted.
  if (!grpAddNew->isVisible() || !grpResult->isVisible()) return;
  // Right edge of the list group, plus its border, in dialog coordinates.
  const int right = Panel2Splitter->x() + grpAddNew->x() + grpAddNew->width() + kSpacing;
  if (right > width()) {
    // For example, width 700, list 300 and MinPanelsWidth 25 give a result width of 375, but never
    // below the 120 minimum.
    const int resultWidth = std::max(grpResult->minimumWidth(),
                                     width() - (grpAddNew->width() + MinPanelsWidth));
    Panel2Splitter->setSizes({resultWidth, grpAddNew->width()});
  }
}

void TfrmAddNew::StringGridResultMouseDown(Qt::MouseButton button, const QPoint& pos) {
  // Only left and right presses act; the event still goes on to the table, which toggles the box
  // when a mark is clicked.
  if (button != Qt::LeftButton && button != Qt::RightButton) return;
  int col = -1, row = -1;
  ResultCellAt(pos, col, row);
  // A press outside every cell does nothing.
  if (row < 1) return;
  if (col >= 1) StringGridResult->setCurrentCell(row - 1, col);
  // A press on the mark column stops here; its check box reaches the count through itemChanged
  // instead.
  if (col != kColName && col != kColUrl) return;
  if (button == Qt::RightButton) {
    QString address = ResultCell(kColUrl, row);
    // Spaces become %20 before the tolerant parse, and the address is handed to the dialog seam to
    // open.
    address.replace(QLatin1Char(' '), QLatin1String("%20"));
    Ask::openUrl(QUrl::fromEncoded(address.toUtf8(), QUrl::TolerantMode));
    return;
  }
  const QString mark = ResultCell(kColMark, row);
  // A row without a mark cell gives an empty text and changes nothing.
  if (mark == QLatin1String("0")) {
    SetMark(row, true);
    ++SelectedResultCount;
  } else if (mark == QLatin1String("1")) {
    SetMark(row, false);
    --SelectedResultCount;
  }
  RefreshMarkState();
}

void TfrmAddNew::StringGridResultMouseMove(const QPoint& pos) {
  QWidget* v = StringGridResult->viewport();
  // Cleared first, so a tooltip never lingers over cells other than names.
  v->setToolTip(QString());
  int col = -1, row = -1;
  ResultCellAt(pos, col, row);
  // A name cell shows its address and the hint on two lines.
  if (row >= 1 && col == kColName)
    v->setToolTip(ResultCell(kColUrl, row) + QStringLiteral("\r\n") +
                  LangText("LangAddNewGrpResultHint"));
}

void TfrmAddNew::StringGridResultCheckboxToggled(int row) {
  // The mark is read after it has changed: "1" means it was just turned on.
  if (ResultCell(kColMark, row) == QLatin1String("1"))
    ++SelectedResultCount;
  else
    --SelectedResultCount;
  RefreshMarkState();
}

void TfrmAddNew::SetDirectAddressLayout(bool direct) {
  // Direct mode hides everything related to searching a site: the search-engine box, the site
  // choice, the results and the handle.
  chkSearchEng->setVisible(!direct);
  RadioGroup1->setVisible(!direct);
  // The list group then takes the whole middle area.
  grpResult->setVisible(!direct);
  Splitter1->setVisible(!direct);
  grpSearch->setTitle(direct ? LangText("LangReqBoxAddonUrlText") : LangText("LangAddNewGrpSearch"));
}

void TfrmAddNew::chkDirectURLChange() {
  // Switching either way discards the results and the typed text.
  ResetResults();
  txtSearch->clear();
  SetDirectAddressLayout(chkDirectURL->isChecked());
  txtSearch->setFocus();
}

void TfrmAddNew::AcceptDirectAddress() {
  const QString t = txtSearch->text();
  // The checks below test the raw text, but the entry stored and compared is the text with control
  // characters trimmed.
  const QString u = QString::fromStdString(text::TrimControl(t.toStdString()));
  // Needs "http", a slash and a colon anywhere in the text, and no entry already equal to it apart
  // from case.
  const bool accepted = t.contains(QLatin1String("http")) && t.contains(QLatin1Char('/')) &&
                        t.contains(QLatin1Char(':')) && !ListHolds(u);
  if (!accepted) {
    QPalette p = txtSearch->palette();
    // A rejected text turns the box red and keeps its text; ResetResults clears the red.
    p.setColor(QPalette::Base, QColor(255, 0, 0));
    txtSearch->setPalette(p);
    return;
  }
  ResetResults();
  AppendEntry(u);
  txtSearch->clear();
  lblAddNew->setText(EntryLine());
}

void TfrmAddNew::RadioGroup1SelectionChanged() {
  // Sites 0 and 1 are searched; 2 and 3 are added by name without a search.
  const int index = ItemIndex();
  if (index < 0) return;
  if (index <= 1) {
    EnableSearch(true);
    txtSearch->setFocus();
    return;
  }
  EnableSearch(false);
  const QString word = index == 2 ? QStringLiteral("ElvUI") : QStringLiteral("Tukui");
  // A site name is added only once, whatever its case in the list.
  if (!ListHolds(word)) {
    AppendEntry(word);
    lblAddNew->setText(EntryLine());
  }
}

void TfrmAddNew::cmdAddAllClick() {
  if (ResultRows() > 0) {
    // Each marked address not yet listed is appended; an address repeated among the results is
    // added once, because ListHolds sees the earlier append.
    for (int r = 1; r <= ResultRows(); ++r) {
      const QString address = ResultCell(kColUrl, r);
      if (ResultCell(kColMark, r) == QLatin1String("1") && !ListHolds(address))
        AppendEntry(address);
    }
    lblAddNew->setText(EntryLine());
  }
  // The results are cleared after adding, so the count returns to 0 and add-all is disabled.
  ResetResults();
}

void TfrmAddNew::ListBox1MouseUp() {
  const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
  if (selected.isEmpty()) return;
  // takeItem hands the item over, so it is deleted here.
  delete ListBox1->takeItem(ListBox1->row(selected.first()));
  // The entry that moves up into the place is not chosen by this: only a click selects.
  ListBox1->clearSelection();
  // When the last entry goes, the count line is cleared rather than showing 0.
  lblAddNew->setText(ListBox1->count() > 0 ? EntryLine() : QString());
}

// ---------------------------------------------------------------- events
bool TfrmAddNew::event(QEvent* e) {
  // Runs each time the window becomes active, before the base handling.
  if (e->type() == QEvent::WindowActivate) {
    try {
      FormActivate();
    } catch (const std::exception& ex) {
      ShowGeneralError(this, QString::fromUtf8(ex.what()));
    }
  }
  return QDialog::event(e);
}

void TfrmAddNew::showEvent(QShowEvent* e) {
  // A spontaneous show is the window coming back from the task bar, not a new opening.
  if (!e->spontaneous()) {
    try {
      FormShow();
    } catch (const std::exception& ex) {
      ShowGeneralError(this, QString::fromUtf8(ex.what()));
    }
  }
  QDialog::showEvent(e);
  // The button box has just made OK the default button, which Enter anywhere in the dialog
  // would press; neither button is the default.
  for (QAbstractButton* b : ButtonPanel1->buttons())
    if (auto* pb = qobject_cast<QPushButton*>(b)) pb->setDefault(false);
}

void TfrmAddNew::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // Runs after the base handling, on every resize.
  FormResize();
}

bool TfrmAddNew::eventFilter(QObject* watched, QEvent* e) {
  if (watched == txtSearch && e->type() == QEvent::KeyPress) {
    // The text box would pass Enter on to the dialog, which presses its default button
    // with it: the key is used up here, so it only ever runs the search.
    const int key = static_cast<QKeyEvent*>(e)->key();
    // Both the main Enter key and the keypad one run the search through the button, so its guarded
    // handler runs.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      cmdSearch->click();
      return true;
    }
  }
  // Mouse events on the grid and the list are only observed: they go on to the widgets after the
  // handlers have run.
  if (watched == StringGridResult->viewport()) {
    if (e->type() == QEvent::MouseButtonPress) {
      auto* me = static_cast<QMouseEvent*>(e);
      StringGridResultMouseDown(me->button(), me->position().toPoint());
    } else if (e->type() == QEvent::MouseMove) {
      StringGridResultMouseMove(static_cast<QMouseEvent*>(e)->position().toPoint());
    }
  } else if (watched == ListBox1->viewport() && e->type() == QEvent::MouseButtonRelease) {
    // The press before it has already selected the entry under the pointer.
    ListBox1MouseUp();
  }
  // Every event not used up above goes on to the widget it was meant for.
  return QDialog::eventFilter(watched, e);
}
