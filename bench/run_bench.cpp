// The runs' own cost: a check run of 1,000 rows through the real window and its worker
// (offscreen), against 1,000 plain GetAddonVersion calls on one thread, and an install run of
// 200 archives against 200 plain InstallAddon calls, all against one loopback server. The
// run's machinery (status calls, log lines, table copies) may add at most 25 % with a fresh
// log; the check run is measured once more with a log of nearly 2 MiB in place (reported,
// no goal). Prints min/median/max of each side, the ratio of the medians and the peak memory;
// exits 1 when a goal is missed.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SiteSettings.h"
#include "TestFiles.h"
#include "TestServer.h"
#include "uAddonSites.h"
#include "uAddonTable.h"
#include "uDialogSeam.h"
#include "uMain.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCheckRows = 1000;
constexpr int kInstallRows = 200;
constexpr int kRounds = 5;
constexpr double kGoal = 1.25;

struct Figures {
  std::vector<double> seconds;
  double Min() const { return *std::min_element(seconds.begin(), seconds.end()); }
  double Max() const { return *std::max_element(seconds.begin(), seconds.end()); }
  double Median() const {
    std::vector<double> s = seconds;
    std::sort(s.begin(), s.end());
    return s[s.size() / 2];
  }
};

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Print(const char* name, const Figures& f) {
  std::printf("  %-34s min %.3f s  median %.3f s  max %.3f s\n", name, f.Min(), f.Median(),
              f.Max());
}

long PeakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Handles the window's events until the run has ended (its close timer is on), then closes
// the overlay at once instead of five seconds later.
void WaitForRun(TForm1& form) {
  // An event loop as the program's own: the main thread sleeps until there is work.
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(5);  // the end is seen within 5 ms of a run of about a second
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (form.TimerStatusClose->isActive()) loop.quit();
  });
  poll.start();
  loop.exec();
  form.TimerStatusCloseTimer();
}

// A new log: the old one goes, or a log of the given size takes its place.
void ResetLog(std::size_t bytesInPlace) {
  CloseLog();
  std::error_code ec;
  fs::remove(LogFileName(), ec);
  if (bytesInPlace > 0) {
    const std::string line(99, 'x');
    std::string text;
    text.reserve(bytesInPlace + 100);
    while (text.size() + 100 <= bytesInPlace) text += line + "\n";
    WriteFile(LogFileName(), text);
  }
  OpenLog();
}

void FillRows(TStringGrid& grid, int rows, const std::function<TAddonRow(int)>& row) {
  grid.SetRowCount(rows + 1);
  for (int r = 1; r <= rows; ++r) {
    const TAddonRow cells = row(r);
    for (int c = 0; c <= LastCol; ++c) grid.SetCell(c, r, cells[c]);
  }
}

struct Result {
  Figures run, plain;
  double Ratio() const { return run.Median() / plain.Median(); }
};

bool Verdict(const char* name, const Result& r, bool hasGoal) {
  Print("run", r.run);
  Print("plain calls", r.plain);
  const bool met = !hasGoal || r.Ratio() <= kGoal;
  if (hasGoal) {
    std::printf("RATIO %s: %.3f (goal <= %.2f) %s\n", name, r.Ratio(), kGoal,
                met ? "met" : "NOT MET");
  } else {
    std::printf("RATIO %s: %.3f (reported, no goal)\n", name, r.Ratio());
  }
  std::printf("  peak memory so far: %ld KiB\n", PeakKilobytes());
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ScopedAppFolder appFolder;
  TempDir addons;
  TempDir plainAddons;
  Ask::setScripted(true);
  Ask::setFallbackFolder(QString::fromStdString(addons.path()));

  TestServer site(TestServer::kHttp);
  site.server().Get(R"(/wow/addons/a(\d+)/files)",
                    [](const httplib::Request& req, httplib::Response& res) {
                      res.set_content("<h3 class='text-primary-500 text-lg'>v-" +
                                          req.matches[1].str() + "</h3>",
                                      "text/html");
                    });
  std::vector<std::string> archives(kInstallRows + 1);
  for (int i = 1; i <= kInstallRows; ++i)
    archives[i] = MakeZipBytes({{"A" + std::to_string(i) + "/A.toc", "## Title: A\n"},
                                {"A" + std::to_string(i) + "/core.lua", std::string(4096, 'l')}});
  site.server().Get(R"(/media/a(\d+)\.zip)", [&](const httplib::Request& req,
                                                   httplib::Response& res) {
    res.set_content(archives[std::stoi(req.matches[1].str())], "application/zip");
  });
  site.Start();
  SiteSettings settings;
  settings.curseforgeHost = site.host();
  SetSiteSettings(settings);
  auto address = [&](int i) { return site.url("/wow/addons/a" + std::to_string(i)); };
  auto link = [&](int i) { return site.url("/media/a" + std::to_string(i) + ".zip"); };

  WriteConfig(20, 20, 600, 800, 60, 175, 125, 75, 150, 150, 75, 0, 0, "en", addons.path());
  auto form = std::make_unique<TForm1>();
  form->show();

  // ---- check run: every version is unchanged, so each row is one page read.
  auto checkTable = [&] {
    FillRows(form->Grid, kCheckRows, [&](int r) {
      return TAddonRow{std::to_string(r), "1", address(r), "Addon " + std::to_string(r),
                       "v-" + std::to_string(r), link(r), "Curseforge", "Ok"};
    });
  };
  auto measureCheck = [&](std::size_t logInPlace) {
    Result r;
    for (int round = 0; round < kRounds; ++round) {
      checkTable();
      ResetLog(logInPlace);
      r.run.seconds.push_back(Seconds([&] {
        form->CheckForUpdates();
        WaitForRun(*form);
      }));
      r.plain.seconds.push_back(Seconds([&] {
        for (int i = 1; i <= kCheckRows; ++i)
          if (GetAddonVersion(address(i)) != "v-" + std::to_string(i)) std::abort();
      }));
    }
    return r;
  };

  bool met = true;
  std::printf("check run of %d rows, fresh log\n", kCheckRows);
  met &= Verdict("check run / GetAddonVersion calls", measureCheck(0), true);
  std::printf("check run of %d rows, log of nearly 2 MiB in place\n", kCheckRows);
  Verdict("check run (2 MiB log) / GetAddonVersion calls", measureCheck(2000000), false);

  // ---- install run of 200 archives
  Result install;
  for (int round = 0; round < kRounds; ++round) {
    FillRows(form->Grid, kInstallRows, [&](int r) {
      return TAddonRow{std::to_string(r), "1", address(r), "Addon " + std::to_string(r),
                       "v-" + std::to_string(r), link(r), "Curseforge", "New"};
    });
    ResetLog(0);
    install.run.seconds.push_back(Seconds([&] {
      form->UpdateAddons();
      WaitForRun(*form);
    }));
    for (int r = 1; r <= kInstallRows; ++r)
      if (form->Grid.Cell(7, r) != "Updated") std::abort();
    install.plain.seconds.push_back(Seconds([&] {
      for (int i = 1; i <= kInstallRows; ++i)
        if (!InstallAddon(link(i), plainAddons.path())) std::abort();
    }));
  }
  std::printf("install run of %d archives, fresh log\n", kInstallRows);
  met &= Verdict("install run / InstallAddon calls", install, true);

  form->Grid.SetRowCount(1);
  form->close();
  while (!form->closedForGood()) QApplication::processEvents(QEventLoop::AllEvents, 50);
  return met ? 0 : 1;
}
