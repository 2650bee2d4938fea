/*
 * Builds the about dialog: logo and version line over a tab widget whose four pages each hold one
 * read-only memo, with the OK button at the bottom. Each showing sets the captions, selects the
 * short-information tab and refills all four memos, so the activity log is a snapshot taken at
 * that moment. The licence text is read from the compiled-in resource only once and then kept.
 */
#include "uInfo.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "uAddonSites.h"
#include "uDialogParts.h"
#include "ulanguage.h"

// The resources of a static library are registered by hand.
static void InitLicenceResource() { Q_INIT_RESOURCE(licence); }

TfrmInfo* frmInfo = nullptr;

namespace {

// Hands the new memo back through memo. The tab's object name serves as its caption until
// FormActivate sets the language text.
QWidget* MakeTab(QTabWidget* pages, const QString& name, QPlainTextEdit*& memo,
                 const QString& memoName) {
  auto* tab = new QWidget(pages);
  tab->setObjectName(name);
  auto* box = new QVBoxLayout(tab);
  box->setContentsMargins(0, 0, 0, 0);
  memo = MakeMemo(tab, memoName);
  box->addWidget(memo);
  pages->addTab(tab, name);
  return tab;
}

void SetTabCaption(QTabWidget* pages, QWidget* tab, const char* key) {
  // The page is found by its widget, so the captions do not depend on the order the tabs were
  // added in, which is A, C, D, B.
  pages->setTabText(pages->indexOf(tab), LangText(key));
}

// All lines of the activity log, each followed by a line feed; copied under the log lock,
// since a run's worker may be adding lines meanwhile.
QString ActivityLogText() { return QString::fromStdString(CopyLogText()); }

}  // namespace

const QString& TfrmInfo::LicenceText() {
  // Loaded on the first call only; if the resource cannot be opened, the empty text is kept for
  // every later call.
  static const QString text = [] {
    InitLicenceResource();
    QFile file(QStringLiteral(":/licence/GPL-3"));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
  }();
  return text;
}

TfrmInfo::TfrmInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmInfo"));
  SetDesignSize(this, 640, 480);

  imgLogo = MakeLogo(this, QStringLiteral(":/icons/pellmarch.svg"));
  lblVersion = MakeBoldLabel(this, QStringLiteral("lblVersion"));

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  TabTitleA = MakeTab(PageControl1, QStringLiteral("TabTitleA"), memShortInfo,
                      QStringLiteral("memShortInfo"));
  TabTitleC = MakeTab(PageControl1, QStringLiteral("TabTitleC"), memVersion,
                      QStringLiteral("memVersion"));
  TabTitleD = MakeTab(PageControl1, QStringLiteral("TabTitleD"), memActLog,
                      QStringLiteral("memActLog"));
  TabTitleB = MakeTab(PageControl1, QStringLiteral("TabTitleB"), memGPL,
                      QStringLiteral("memGPL"));

  cmdOk = MakeOkButton(this);
}

void TfrmInfo::FormActivate() {
  setWindowTitle(LangText("LangMnuInfo"));
  SetTabCaption(PageControl1, TabTitleA, "LangInfoTabTitleA");
  SetTabCaption(PageControl1, TabTitleB, "LangInfoTabTitleB");
  SetTabCaption(PageControl1, TabTitleC, "LangInfoTabTitleC");
  SetTabCaption(PageControl1, TabTitleD, "LangInfoTabTitleD");
  lblVersion->setText(VersionLine());
  PageControl1->setCurrentWidget(TabTitleA);
  SetMemoText(memShortInfo, ShortInfoText());
  SetMemoText(memActLog, ActivityLogText());
  SetMemoText(memGPL, LicenceText());
  SetMemoText(memVersion, VersionInfoText());
}

void TfrmInfo::showEvent(QShowEvent* e) {
  FormActivate();
  QDialog::showEvent(e);
}

void TfrmInfo::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // The tabs start 5 pixels under the logo, at 74, and reach down to the OK button's top.
  const int pagesTop = imgLogo->y() + imgLogo->height() + 5;
  PlaceVersionLabel(this, imgLogo, lblVersion, pagesTop);
  PlaceOkButton(this, cmdOk);
  PageControl1->setGeometry(0, pagesTop, width(), cmdOk->y() - pagesTop);
}
