#pragma once
// The add-addon dialog: collects addon page addresses (typed in, or picked from the results
// of a site search or a web search restricted to one site) and the words "ElvUI" and
// "Tukui", and hands them to the main window on OK. Created once at start-up and reused;
// every opening starts with an empty list and empty results, which stay while it is open.
#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QDialogButtonBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSplitter;
class QSplitterHandle;
class QTableWidget;
class QToolButton;

// ---------------------------------------------------------------- searches (uAddNew_search.cpp)
// One hit of a search: the addon's name and its page address.
struct SearchResult {
  std::string name;
  std::string address;
};

// How a hit's name is cut out of its item text (link text, ";;", link address).
enum class HitNameRule { SiteSearch, EngineCurseForge, EngineWoWInterface };

// One of the four searches, ready to run.
struct SearchForm {
  std::string requestAddress;
  std::string expression;
  std::string filter;  // a hit's item text must contain it
  std::string prefix;  // put before the link address of each hit
  HitNameRule nameRule = HitNameRule::SiteSearch;
  bool fetchTwice = false;  // the site wants a first visit before it answers a search
};

// The search words as they go into the request address: trimmed, blanks as "+", and every
// character that would change the address's meaning percent-encoded.
std::string SearchQuery(const std::string& text);
// engine: through the web search engine; site: 0 CurseForge, 1 WoWInterface.
SearchForm MakeSearchForm(bool engine, int site, const std::string& query);
// Undoes the engine's redirect prefix and the percent escapes of the result addresses.
std::string CleanResultPage(const std::string& page);
std::string HitName(HitNameRule rule, const std::string& item);
// The hits of a cleaned result page, in page order (the page is evaluated twice: once to
// count, once to take the hits). Throws XPathError when the expression fails.
std::vector<SearchResult> FindHits(const std::string& page, const SearchForm& form);

// ---------------------------------------------------------------- the dialog
extern int32_t SelectedResultCount;  // result rows whose mark is "1"
extern int32_t MinPanelsWidth;       // border spacings of the two groups plus the splitter

class TfrmAddNew : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAddNew(QWidget* parent = nullptr);

  // Where OK puts the list and what Cancel/OK report; set by the main window only while it
  // shows the dialog for adding (nullptr: the dialog hands nothing over).
  void SetHandOver(QStringList* newAddonUrls, bool* addDialogConfirmed);

  QFrame* Panel1 = nullptr;
  QGroupBox* grpSearch = nullptr;
  QLineEdit* txtSearch = nullptr;
  QToolButton* cmdSearch = nullptr;
  QCheckBox* chkDirectURL = nullptr;
  QCheckBox* chkSearchEng = nullptr;
  QGroupBox* RadioGroup1 = nullptr;
  QFrame* Panel2 = nullptr;
  QSplitter* Panel2Splitter = nullptr;  // holds the two groups; its handle is Splitter1
  QGroupBox* grpResult = nullptr;
  QTableWidget* StringGridResult = nullptr;
  QToolButton* cmdAddAll = nullptr;
  QLabel* lblResults = nullptr;
  QSplitterHandle* Splitter1 = nullptr;
  QGroupBox* grpAddNew = nullptr;
  QListWidget* ListBox1 = nullptr;
  QLabel* lblAddNew = nullptr;
  QDialogButtonBox* ButtonPanel1 = nullptr;

  // The site choice: 0 Curseforge, 1 WoWInterface, 2 ElvUI, 3 Tukui; -1 none.
  int ItemIndex() const;
  void SetItemIndex(int index);

  // Result grid rows are 1..ResultRows() (row 0 is the title row); columns 1 mark, 2 name,
  // 3 address.
  int ResultRows() const;
  QString ResultCell(int col, int row) const;
  // The grid row and column under a point of the grid's viewport; -1 when on no cell.
  void ResultCellAt(const QPoint& pos, int& col, int& row) const;

  // Entry line and result line texts as they are shown.
  QString EntryLine() const;
  QString ResultLine() const;

  // ---- routines and handlers
  void ResetResults();
  void EnableSearch(bool on);
  void FormShow();      // once per showing: empty results and list, CurseForge chosen
  void FormActivate();  // at every activation: captions and hints
  void FormCloseQuery(bool okPressed, bool& canClose);
  void FormResize();
  void StringGridResultMouseDown(Qt::MouseButton button, const QPoint& pos);
  void StringGridResultMouseMove(const QPoint& pos);
  void StringGridResultCheckboxToggled(int row);
  void chkDirectURLChange();
  void cmdSearchClick();
  void RadioGroup1SelectionChanged();
  void cmdAddAllClick();
  void ListBox1MouseUp();

 public slots:
  void done(int r) override;

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void CreateComponents();
  void SetCaptions();
  void AcceptDirectAddress();
  void RunSearch();
  void DemoFill();
  void AppendResult(const QString& name, const QString& address);
  void FinishResults();  // current row, column fit, result line
  void RefreshMarkState();
  void SetMark(int row, bool on);
  bool ListHolds(const QString& entry) const;  // ignoring letter case
  void AppendEntry(const QString& entry);
  void SetDirectAddressLayout(bool direct);

  std::vector<QRadioButton*> siteButtons_;
  QStringList* handOverUrls_ = nullptr;
  bool* handOverConfirmed_ = nullptr;
  bool settingMark_ = false;  // a mark set by the program is not a toggle by the user
};

extern TfrmAddNew* frmAddNew;
