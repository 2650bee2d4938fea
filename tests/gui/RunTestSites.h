#pragma once
// The world of a run test: the window fixture plus three loopback HTTPS servers standing in
// for CurseForge, WoWInterface and the code host of ElvUI and Tukui, each answering from a
// table of fixture pages and archives and recording every path asked for.
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <condition_variable>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "SiteSettings.h"
#include "TestServer.h"
#include "TestSites.h"
#include "uAddNew.h"
#include "uAddonSites.h"
#include "uAddonTable.h"
#include "uGridView.h"
#include "ulanguage.h"

// One site: answers GET from its page table (404 for anything else) and records the paths.
// A path can be held: its request waits until Release() (or 20 s), so a test can act while a
// worker is inside a fetch.
class FixtureSite {
 public:
  FixtureSite() {
    srv.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(m_);
      paths_.push_back(req.path);
      if (req.path == held_) {
        ++heldHits_;
        cv_.notify_all();
        cv_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
      }
      auto hit = pages_.find(req.path);
      if (hit == pages_.end()) {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
      }
      res.status = 200;
      res.set_content(hit->second, "text/html");
    });
  }
  void Page(const std::string& path, const std::string& body) {
    std::lock_guard<std::mutex> lock(m_);
    pages_[path] = body;
  }
  void Hold(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_);
    held_ = path;
    released_ = false;
    heldHits_ = 0;  // a hold counts only the requests that come after it
  }
  bool HeldReached() {
    std::lock_guard<std::mutex> lock(m_);
    return heldHits_ > 0;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m_);
    released_ = true;
    cv_.notify_all();
  }
  int Hits(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(m_);
    int n = 0;
    for (const auto& p : paths_)
      if (p.rfind(prefix, 0) == 0) ++n;
    return n;
  }
  std::string url(const std::string& path) const { return srv.url(path); }

  TestServer srv{TestServer::kHttps};

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::map<std::string, std::string> pages_;
  std::vector<std::string> paths_;
  std::string held_;
  bool released_ = true;
  int heldHits_ = 0;
};

class RunTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    for (FixtureSite* s : {&cf, &wow, &code}) s->srv.Start();
    SiteSettings s = LoopbackSiteSettings();
    s.curseforgeHost = cf.srv.host();
    s.wowinterfaceHost = wow.srv.host();
    s.codeHost = code.srv.host();
    SetSiteSettings(s);
  }
  void TearDown() override {
    SetLogClock(nullptr);
    frmAddNew = nullptr;  // went with its window
    for (FixtureSite* s : {&cf, &wow, &code}) s->Release();
    MainWindowTest::TearDown();
  }

  // A started window whose overlay closes 50 ms after a run instead of five seconds.
  std::unique_ptr<TForm1> StartWindow() {
    WriteSettings("en", 0);
    auto form = Start();
    SetLanguage("en");
    form->TimerStatusClose->setInterval(50);
    return form;
  }

  // Runs a command and waits until its run has ended and the overlay has closed.
  static void RunAndWait(TForm1& form, const std::function<void()>& command) {
    command();
    ASSERT_TRUE(form.TimerAniRun->isActive()) << "no run started";
    ASSERT_TRUE(WaitUntil([&] { return !form.TimerAniRun->isActive(); })) << "run never ended";
  }

  // Adds one addon through the real add dialog, its page address typed in, with direct
  // install off: the adding alone. Once for a window.
  void AddThroughTheDialog(TForm1& form, const std::string& address) {
    DirectInstallOn = false;
    frmAddNew = new TfrmAddNew(&form);  // goes with the window
    Ask::setDialogDriver([&](QDialog*) {
      ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == frmAddNew; }));
      frmAddNew->SetItemIndex(0);
      frmAddNew->chkDirectURL->setChecked(true);
      frmAddNew->txtSearch->setText(QString::fromStdString(address));
      frmAddNew->cmdSearch->click();
      frmAddNew->ButtonPanel1->button(QDialogButtonBox::Ok)->click();
    });
    form.cmdAddNewAddon->click();
    Ask::setDialogDriver(nullptr);
  }

  // The lines of the last log block that begins with "[<menu text>] <start text>", without
  // their date and time, up to and including its separator line.
  static std::vector<std::string> LastBlock(const std::string& menuKey) {
    const std::vector<std::string> lines = CopyLogLines();
    const std::string start = "[" + LangUtf8(menuKey.c_str()) + "] " + LangUtf8("LangStatActStart");
    std::vector<std::string> out;
    for (std::size_t i = lines.size(); i-- > 0;) {
      if (Undated(lines[i]) != start) continue;
      for (std::size_t j = i; j < lines.size(); ++j) {
        out.push_back(Undated(lines[j]));
        if (lines[j] == std::string(60, '-')) break;
      }
      break;
    }
    return out;
  }

  static std::string Undated(const std::string& line) {
    if (line.empty() || line[0] != '[') return line;
    const auto end = line.find("] ");
    return end == std::string::npos ? line : line.substr(end + 2);
  }

  // A progress line of a check run with its time text taken out; hadTime tells whether
  // there was one.
  static std::string WithoutTimeText(const std::string& line, bool& hadTime) {
    static const std::regex time(R"(   \(\d+( min, \d+)? s\))");
    hadTime = std::regex_search(line, time);
    return std::regex_replace(line, time, "");
  }

  static TestAddon Row(const std::string& selected, const std::string& url, const std::string& name,
                       const std::string& version, const std::string& link,
                       const std::string& source, const std::string& status) {
    return {selected, url, name, version, link, source, status};
  }

  // The row of the table whose name is name (column 3); -1 when there is none.
  static int RowOf(const TStringGrid& grid, const std::string& name) {
    for (int r = 1; r < grid.RowCount(); ++r)
      if (grid.Cell(3, r) == name) return r;
    return -1;
  }

  FixtureSite cf, wow, code;
};

// Records every value the progress bar is set to above 0.
struct ProgressRecorder {
  explicit ProgressRecorder(QProgressBar* bar) {
    connection = QObject::connect(bar, &QProgressBar::valueChanged, bar, [this](int v) {
      if (v > 0) values.push_back(v);
    });
  }
  ~ProgressRecorder() { QObject::disconnect(connection); }
  std::vector<int> values;
  QMetaObject::Connection connection;
};
