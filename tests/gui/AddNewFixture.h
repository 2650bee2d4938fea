#pragma once
// The add dialog's test fixture: the main window with its add dialog, loopback servers for the
// two sites, the search engine and the code host, and helpers to open the dialog, run a
// search, read the result grid and the list, and press on result cells.
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "GuiTestSupport.h"
#include "SiteSettings.h"
#include "TestServer.h"
#include "TestSites.h"
#include "uAddNew.h"

// A loopback HTTPS server that records the raw request targets it was asked for.
struct RecordingServer {
  RecordingServer() {
    srv.server().set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      std::lock_guard lock(m);
      targets.push_back(req.target);
      return httplib::Server::HandlerResponse::Unhandled;
    });
  }
  std::vector<std::string> Targets() {
    std::lock_guard lock(m);
    return targets;
  }
  TestServer srv{TestServer::kHttps};
  std::mutex m;
  std::vector<std::string> targets;
};

// The engine writes each result address behind its redirect, percent-encoded.
inline std::string EngineLink(const std::string& address) {
  std::string enc;
  for (char c : address) {
    if (c == ':') enc += "%3A";
    else if (c == '/') enc += "%2F";
    else if (c == '?') enc += "%3F";
    else if (c == '=') enc += "%3D";
    else if (c == '-') enc += "%2D";
    else enc += c;
  }
  return "/l/?kh=-1&amp;uddg=" + enc;
}

inline std::string ResultLink(const std::string& cls, const std::string& href,
                              const std::string& text) {
  return "<div class=\"result\"><h2><a class=\"" + cls + "\" href=\"" + href + "\">" + text +
         "</a></h2></div>\n";
}

inline std::string Page(const std::string& body) {
  return "<!DOCTYPE html><html><head><title>results</title></head><body>" + body +
         "</body></html>";
}

using Rows = std::vector<std::pair<std::string, std::string>>;  // name, address

class AddNewTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    oldSettings_ = CurrentSiteSettings();
    cf_.srv.Start();
    wow_.srv.Start();
    engine_.srv.Start();
    code_.srv.Start();
    SiteSettings s = LoopbackSiteSettings();
    s.curseforgeHost = cf_.srv.host();
    s.wowinterfaceHost = wow_.srv.host();
    s.searchEngineHost = engine_.srv.host();
    s.codeHost = code_.srv.host();
    SetSiteSettings(s);
    WriteSettings("en", 0);
    form_ = Start();
    frmAddNew = new TfrmAddNew(form_.get());
    dlg_ = frmAddNew;
  }
  void TearDown() override {
    Ask::setDialogDriver(nullptr);
    if (dlg_->isVisible()) dlg_->reject();
    form_.reset();  // the dialog goes with its parent
    frmAddNew = nullptr;
    SetSiteSettings(oldSettings_);
    MainWindowTest::TearDown();
  }

  // Shows the dialog as the main window does and waits until its activation has run.
  void Open() {
    dlg_->show();
    QApplication::setActiveWindow(dlg_);
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == dlg_; }));
    QApplication::processEvents();
  }
  void Search(const std::string& text, bool engine, int site) {
    dlg_->chkSearchEng->setChecked(engine);
    dlg_->SetItemIndex(site);
    dlg_->txtSearch->setText(QString::fromStdString(text));
    dlg_->cmdSearch->click();
  }
  Rows GridRows() {
    Rows out;
    for (int r = 1; r <= dlg_->ResultRows(); ++r) {
      EXPECT_EQ(dlg_->ResultCell(1, r), "0");
      out.emplace_back(Utf8(dlg_->ResultCell(2, r)), Utf8(dlg_->ResultCell(3, r)));
    }
    return out;
  }
  QStringList Entries() {
    QStringList out;
    for (int i = 0; i < dlg_->ListBox1->count(); ++i) out << dlg_->ListBox1->item(i)->text();
    return out;
  }
  // The middle of a result cell in the grid's viewport.
  QPoint CellPoint(int col, int row) {
    auto* m = dlg_->StringGridResult->model();
    return dlg_->StringGridResult->visualRect(m->index(row - 1, col)).center();
  }
  // A press and release on a result cell; column 0, the row number, lies in the grid's
  // vertical header.
  void Press(Qt::MouseButton button, int col, int row) {
    QWidget* target = dlg_->StringGridResult->viewport();
    QPoint at = CellPoint(col, row);
    if (col == 0) {
      QHeaderView* numbers = dlg_->StringGridResult->verticalHeader();
      target = numbers->viewport();
      at = {numbers->width() / 2,
            numbers->sectionViewportPosition(row - 1) + numbers->sectionSize(row - 1) / 2};
    }
    QTest::mousePress(target, button, {}, at);
    QTest::mouseRelease(target, button, {}, at);
  }
  std::string Cf() { return cf_.srv.host(); }
  std::string Wow() { return wow_.srv.host(); }

  SiteSettings oldSettings_;
  RecordingServer cf_, wow_, engine_, code_;
  std::unique_ptr<TForm1> form_;
  TfrmAddNew* dlg_ = nullptr;
};

