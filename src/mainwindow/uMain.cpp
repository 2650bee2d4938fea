// The main window's components, their layout and painting, and the command set.
#include "uMain.h"
#include "uMain_centring.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "SiteSettings.h"
#include "uAddonSites.h"
#include "uAddonTable.h"
#include "uDialogSeam.h"
#include "uGridView.h"
#include "uMain_frames.h"
#include "uMain_panels.h"
#include "uMain_threads.h"
#include "uSharedResources.h"
#include "ulanguage.h"

#ifndef PELLMARCH_VERSION
// The build may define PELLMARCH_VERSION itself; this value is used only when it does not, and at
// 208 it is joined to the window title by string-literal concatenation, so it must stay a string
// literal.
#define PELLMARCH_VERSION "3.1.0"
#endif

// These globals have external linkage and start with these values before the window exists; the
// two option flags start true, matching the checked state given to mShowGnomeAnimations and
// mDirectInstall in CreateMenus.
QString Language = QStringLiteral("en");
QString AddonDir = QString::fromLatin1(kAddonsFolderNotDefined);
bool GnomeAnimationsOn = true;
bool DirectInstallOn = true;
bool LastRunWasCheck = false;
bool FilterActive = false;
uint8_t RunFrame = 0;
uint8_t WaveFrame = 0;
int32_t WaveTicks = 0;
// Set by the TForm1 constructor before any component exists and cleared by the destructor only if
// it still points at the window being destroyed.
TForm1* Form1 = nullptr;

// Reads the current site settings on every call, so a change of site shows up at once; the
// std::string is converted from UTF-8.
QString WebSearchPrefix() {
  return QString::fromStdString(CurrentSiteSettings().webSearchPrefix);
}

// Example: a form at left 100, width 881, and a dialog 401 wide gives x = 100 + 480 / 2 = 340; a
// dialog wider than the form gets a negative offset, e.g. (300 - 401) / 2 = -50, so it overhangs
// both sides.
QPoint CenteredDialogPos(const QRect& form, const QSize& dialog) {
  // C++ integer division truncates toward zero, which is the rounding wanted here.
  return {form.left() + (form.width() - dialog.width()) / 2,
          form.top() + (form.height() - dialog.height()) / 2};
}

namespace {

// Pixel sizes of the fixed parts: the header strip is also the top of the table and the top of the
// legend and filter panels.
constexpr int kHeaderHeight = 56;
constexpr int kButtonWidth = 45;
constexpr int kButtonHeight = 32;
constexpr int kButtonTop = 6;
// Two status bars of this height are stacked at the bottom, so the table loses twice this height.
constexpr int kStatusBarHeight = 15;
constexpr int kProgressHeight = 11;

QColor Rgb(int r, int g, int b) { return QColor(r, g, b); }

// Without autoFillBackground a child widget does not paint its palette's Window colour, so the
// colour set here would not show.
void SetBackground(QWidget* w, const QColor& c) {
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, c);
  w->setPalette(p);
}

// Sets a size in pixels rather than points, so the result does not follow the screen's DPI
// setting.
QFont SmallFont(const QFont& base, int pixels) {
  QFont f = base;
  f.setPixelSize(pixels);
  return f;
}

// The captions under the buttons: the largest size whose characters, from the top of an
// accent to the bottom of a descender, take at most 10 pixels. A font of 10 pixels per em
// is taller than that, and its German captions ran into each other.
constexpr int kCaptionCharHeight = 10;

// Tries 10, 9, 8 and 7 pixels in turn and keeps the first whose line height fits; if none fits,
// the loop ends with 7 all the same. Example: heights of 12, 11 and 10 for 10, 9 and 8 pixels give
// an 8-pixel font.
QFont CaptionFont(const QFont& base) {
  QFont f = base;
  for (int px = kCaptionCharHeight; px > 6; --px) {
    f.setPixelSize(px);
    if (QFontMetrics(f).height() <= kCaptionCharHeight) break;
  }
  return f;
}

// A language entry's flag whose checked form carries a white tick on a green disc. Menu
// styles draw a checked entry that has an icon as that icon in a faint frame, so without the
// tick a person cannot tell which language is in force.
QIcon FlagIcon(const char* name) {
  // The flag comes from the SVG in the resources; it is drawn afresh at every size, so no small
  // bitmap is scaled up.
  const QIcon flag(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
  QIcon icon;
  // One pixmap pair per size lets QIcon pick the nearest size for whatever icon size the menu
  // style asks for.
  for (const int size : {16, 20, 24, 32, 48, 64}) {
    QPixmap off(size, size);
    // A new QPixmap's contents are undefined, so it is cleared before the flag is drawn over it.
    off.fill(Qt::transparent);
    {
      // The painter lives in its own block so painting has ended before the pixmap is copied into
      // the checked form.
      QPainter p(&off);
      flag.paint(&p, off.rect());
    }
    QPixmap on = off;
    {
      QPainter p(&on);
      p.setRenderHint(QPainter::Antialiasing);
      // The disc takes 62% of the side and sits in the bottom-right corner: at 16 pixels d is 9.92
      // and the disc starts at 6.08; the outline is 1 pixel up to 16 and 4 pixels at 64.
      const qreal d = size * 0.62;
      const QRectF disc(size - d, size - d, d, d);
      p.setPen(QPen(Qt::white, std::max(1.0, size / 16.0)));
      p.setBrush(QColor(0, 140, 40));
      // The half-pixel inset pulls the outline in from the pixmap's right and bottom edges.
      p.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
      QPen tick(Qt::white, std::max(1.5, size / 9.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
      p.setPen(tick);
      p.setBrush(Qt::NoBrush);
      const QPointF o = disc.topLeft();
      // The tick's three points are fractions of the disc's side, measured from its top-left
      // corner, so the tick scales with the disc.
      p.drawPolyline(QPolygonF({o + QPointF(d * 0.25, d * 0.52), o + QPointF(d * 0.43, d * 0.70),
                                o + QPointF(d * 0.76, d * 0.32)}));
    }
    // QIcon uses the Off pixmap for an unchecked action and the On pixmap, with the tick, for a
    // checked one.
    icon.addPixmap(off, QIcon::Normal, QIcon::Off);
    icon.addPixmap(on, QIcon::Normal, QIcon::On);
  }
  return icon;
}

}  // namespace

// ---------------------------------------------------------------- TImage
TImage::TImage(QWidget* parent) : QWidget(parent) {}

// Nothing is drawn until PaintHeaderGradient has set Picture; the picture is drawn at its own
// size, unscaled, from the widget's top-left corner.
void TImage::paintEvent(QPaintEvent*) {
  if (Picture.isNull()) return;
  QPainter p(this);
  p.drawPixmap(0, 0, Picture);
}

// The signal fires on the press, not on the release, and after the base handler has run.
void TImage::mousePressEvent(QMouseEvent* e) {
  QWidget::mousePressEvent(e);
  emit clicked();
}

// ---------------------------------------------------------------- TStatusBar
TStatusBar::TStatusBar(int panelCount, QWidget* parent) : QFrame(parent) {
  // widths_ runs parallel to panels_ with one entry per label; -1 marks a panel without a width of
  // its own.
  for (int i = 0; i < panelCount; ++i) {
    auto* l = new QLabel(this);
    l->setObjectName(QStringLiteral("Panel%1").arg(i));
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setFont(SmallFont(font(), 10));
    l->setContentsMargins(2, 0, 2, 0);
    l->setTextFormat(Qt::PlainText);
    panels_.push_back(l);
    widths_.push_back(-1);
  }
}

QString TStatusBar::panelText(int i) const { return panel(i)->text(); }
void TStatusBar::setPanelText(int i, const QString& text) { panel(i)->setText(text); }
// at() throws std::out_of_range for an index outside the panels, which also covers negative ones
// after the cast.
int TStatusBar::panelWidth(int i) const { return widths_.at(static_cast<std::size_t>(i)); }

// A new width takes effect at once, without waiting for a resize.
void TStatusBar::setPanelWidth(int i, int width) {
  widths_.at(static_cast<std::size_t>(i)) = width;
  layoutPanels();
}

void TStatusBar::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  layoutPanels();
}

void TStatusBar::layoutPanels() {
  // Panels with a width of their own come first; the last panel without one takes the rest.
  int x = 0;
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    // Example: a bar 881 wide with widths {440, -1} puts panel 0 at 0 to 440 and gives panel 1 the
    // remaining 441 pixels; if fixed widths pass the bar's right edge, a free panel gets width 0
    // rather than a negative one.
    const int w = widths_[i] >= 0 ? widths_[i] : std::max(0, width() - x);
    panels_[i]->setGeometry(x, 0, w, height());
    x += w;
  }
}

// ---------------------------------------------------------------- TSelectDirectoryDialog
bool TSelectDirectoryDialog::Execute(QWidget* parent) {
  const QString chosen = Ask::chooseFolder(parent, Title, InitialDir);
  if (chosen.isEmpty()) return false;
  FileName = chosen;
  return true;
}

// The log's own error boxes may come from a worker thread: the box is shown on the main
// thread and the worker waits until it has been closed.
static void ShowLogErrorBox(const std::string& text) {
  // The text is captured by reference, which stays valid only until this function returns; Form1
  // is the parent of the box.
  RunOnMainThread([&text] { Ask::error(Form1, QStringLiteral("Error"), QString::fromStdString(text)); });
}

// ---------------------------------------------------------------- TForm1
TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  // The shared resources come first, since the components built below take their pictures and
  // frames from them.
  InitSharedResources();
  // Form1 is set before anything else can run, because the log's error boxes use it as their
  // parent.
  Form1 = this;
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Pellmarch " PELLMARCH_VERSION));
  setWindowIcon(QIcon(QStringLiteral(":/icons/pellmarch.svg")));
  setMinimumSize(800, 600);
  resize(881, 651);

  // The table is set up before CreateComponents builds StringGrid1 over Grid; the menus follow the
  // components and precede LayoutControls, which needs the finished widgets.
  InitAddonTable(Grid);
  CreateComponents();
  CreateMenus();
  CreatePopupMenu();
  LayoutControls();

  // The handler is installed only after the window exists, so a log error has a parent for its
  // box.
  SetErrorBoxHandler(ShowLogErrorBox);

  // FormCreate runs last, once every component, menu and layout is in place, and through Guarded
  // like every handler in this file.
  Guarded([this] { FormCreate(); });
}

TForm1::~TForm1() {
  // A window destroyed without being closed (a test, a failed start) still ends the log
  // so that its file is complete.
  if (logOpen_ && !closed_) CloseLog();
  // The view watches Grid, a member that goes before the child widgets do.
  delete StringGrid1;
  // Cleared so that nothing reaches the deleted view during the child widgets' destruction.
  StringGrid1 = nullptr;
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::bind(QAction* action, void (TForm1::*handler)()) {
  // The handler is captured by value and called through Guarded, so each menu entry bound here
  // goes through the same wrapper.
  connect(action, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
}

void TForm1::bind(QToolButton* button, void (TForm1::*handler)()) {
  connect(button, &QToolButton::clicked, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
}

void TForm1::CreateComponents() {
  // The client area's Resize events reach eventFilter, which lays the controls out again.
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("ClientArea"));
  setCentralWidget(central);
  central->installEventFilter(this);

  imgGradient = new TImage(central);
  imgGradient->setObjectName(QStringLiteral("imgGradient"));
  connect(imgGradient, &TImage::clicked, this, [this] { Guarded([this] { imgGradientClick(); }); });

  // Each row makes one header button and its caption; gapAfter is the space before the next
  // button.
  struct ButtonDef {
    QToolButton** button;
    QLabel** label;
    const char* name;
    const char* labelName;
    const char* icon;
    int gapAfter;
    void (TForm1::*handler)();
  };
  const ButtonDef defs[] = {
      {&cmdCheckForAddonUpdates, &lblCheckForAddonUpdates, "cmdCheckForAddonUpdates",
       "lblCheckForAddonUpdates", "check", 24, &TForm1::cmdCheckForAddonUpdatesClick},
      {&cmdUpdateAddons, &lblUpdateAddons, "cmdUpdateAddons", "lblUpdateAddons", "update", 24,
       &TForm1::cmdUpdateAddonsClick},
      {&cmdAddNewAddon, &lblAddNewAddon, "cmdAddNewAddon", "lblAddNewAddon", "add", 12,
       &TForm1::cmdAddNewAddonClick},
      {&cmdRemoveAddon, &lblRemoveAddon, "cmdRemoveAddon", "lblRemoveAddon", "remove", 24,
       &TForm1::cmdRemoveAddonClick},
      {&cmdFilter, &lblFilter, "cmdFilter", "lblFilter", "filter", 24, &TForm1::cmdFilterClick},
      {&cmdHelp, &lblHelp, "cmdHelp", "lblHelp", "help", 12, &TForm1::cmdHelpClick},
      {&cmdInfo, &lblInfo, "cmdInfo", "lblInfo", "info", 0, &TForm1::cmdInfoClick},
  };
  // Buttons start at x = 12 and advance 45 plus the gap: check 12, update 81, add 150, remove 207,
  // filter 276, help 345, info 402.
  int x = 12;
  for (const auto& d : defs) {
    auto* b = new QToolButton(imgGradient);
    b->setObjectName(QString::fromLatin1(d.name));
    b->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(d.icon))));
    b->setIconSize(QSize(24, 24));
    b->setGeometry(x, kButtonTop, kButtonWidth, kButtonHeight);
    *d.button = b;
    bind(b, d.handler);

    auto* l = new QLabel(imgGradient);
    l->setObjectName(QString::fromLatin1(d.labelName));
    // Captions get only a font here; their text and geometry come later, and LayoutControls
    // centres them under their buttons.
    l->setFont(CaptionFont(font()));
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l->setTextFormat(Qt::PlainText);
    *d.label = l;
    x += kButtonWidth + d.gapAfter;
  }
  // Entering and leaving the help button are handled in eventFilter.
  cmdHelp->installEventFilter(this);

  // The view is built over Grid, the table that InitAddonTable filled in the constructor; only
  // right-button presses are forwarded to the form.
  StringGrid1 = new TAddonGridView(Grid, central);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  connect(StringGrid1, &TAddonGridView::rightButtonPressed, this, [this](const QPoint& p) {
    Guarded([&] { StringGrid1MouseDown(Qt::RightButton, p); });
  });

  // StatusBar1 has two panels, with the progress bar as its child, placed by FitStatusBars;
  // StatusBar2 has a single panel.
  StatusBar2 = new TStatusBar(1, central);
  StatusBar2->setObjectName(QStringLiteral("StatusBar2"));
  StatusBar1 = new TStatusBar(2, central);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  ProgressBar1 = new QProgressBar(StatusBar1);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setTextVisible(false);
  ProgressBar1->hide();

  // The colour legend under the help button.
  grpExplanation = new QGroupBox(central);
  grpExplanation->setObjectName(QStringLiteral("grpExplanation"));
  SetBackground(grpExplanation, Rgb(230, 230, 230));
  grpExplanation->resize(278, 122);
  struct LegendDef {
    QFrame** shape;
    QLabel** label;
    const char* shapeName;
    const char* labelName;
    QColor colour;
  };
  const LegendDef legend[] = {
      {&shaNewVersionAvail, &lblNewVersionAvail, "shaNewVersionAvail", "lblNewVersionAvail",
       Rgb(255, 255, 0)},
      {&shaAddonUpdated, &lblAddonUpdated, "shaAddonUpdated", "lblAddonUpdated", Rgb(0, 255, 0)},
      {&shaUnchanged, &lblUnchanged, "shaUnchanged", "lblUnchanged", Rgb(255, 255, 255)},
      {&shaError, &lblError, "shaError", "lblError", Rgb(255, 0, 0)},
  };
  // The shapes sit in the box's client area, which begins under its title.
  const int clientTop = grpExplanation->fontMetrics().height() + 4;
  // Example: a title font 16 pixels high gives clientTop 20 and rows at y 25, 49, 73 and 97; the
  // last row ends at 115, inside the box's height of 122.
  int y = clientTop + 5;
  for (const auto& d : legend) {
    auto* s = new QFrame(grpExplanation);
    s->setObjectName(QString::fromLatin1(d.shapeName));
    s->setFrameStyle(QFrame::Box | QFrame::Plain);
    SetBackground(s, d.colour);
    s->setGeometry(5, y, 60, 18);
    auto* l = new QLabel(grpExplanation);
    l->setObjectName(QString::fromLatin1(d.labelName));
    l->setTextFormat(Qt::PlainText);
    // Each label starts 10 pixels right of its 60-pixel swatch and ends 5 pixels short of the
    // box's right edge: x 75, width 198.
    l->setGeometry(5 + 60 + 10, y, 278 - 75 - 5, 18);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    *d.shape = s;
    *d.label = l;
    y += 18 + 6;
  }
  grpExplanation->hide();

  // The filter panel: a grey frame, a light face, the titled box and the text box.
  panFilter = new QFrame(central);
  panFilter->setObjectName(QStringLiteral("panFilter"));
  // The grey outer frame shows only as the 3-pixel margin around the light face.
  SetBackground(panFilter, Rgb(128, 128, 128));
  auto* outer = new QVBoxLayout(panFilter);
  outer->setContentsMargins(3, 3, 3, 3);
  // SetFixedSize makes the panel take exactly the size its content asks for, so it needs no resize
  // of its own.
  outer->setSizeConstraint(QLayout::SetFixedSize);
  panFilter1 = new QFrame(panFilter);
  panFilter1->setObjectName(QStringLiteral("panFilter1"));
  SetBackground(panFilter1, Rgb(230, 230, 230));
  outer->addWidget(panFilter1);
  auto* inner = new QVBoxLayout(panFilter1);
  inner->setContentsMargins(0, 0, 0, 0);
  grpFilter = new QGroupBox(panFilter1);
  grpFilter->setObjectName(QStringLiteral("grpFilter"));
  SetBackground(grpFilter, Rgb(230, 230, 230));
  inner->addWidget(grpFilter);
  auto* box = new QHBoxLayout(grpFilter);
  box->setContentsMargins(5, 5, 5, 5);
  txtFilterText = new QLineEdit(grpFilter);
  txtFilterText->setObjectName(QStringLiteral("txtFilterText"));
  txtFilterText->setFixedWidth(200);
  // 32767 is the longest text the box takes.
  txtFilterText->setMaxLength(32767);
  box->addWidget(txtFilterText);
  // The clear button is a child of the text box; eventFilter keeps it on the box's right edge, and
  // the 23-pixel right text margin keeps typed text from running under it.
  txtFilterTextButton = new QToolButton(txtFilterText);
  txtFilterTextButton->setObjectName(QStringLiteral("txtFilterTextButton"));
  txtFilterTextButton->setText(QStringLiteral("x"));
  // With NoFocus, clicking the button does not take focus from the text box, so no FocusOut
  // reaches eventFilter and txtFilterTextExit does not run.
  txtFilterTextButton->setFocusPolicy(Qt::NoFocus);
  txtFilterTextButton->setCursor(Qt::ArrowCursor);
  txtFilterText->setTextMargins(0, 0, 23, 0);
  // The text box's key, focus and resize events go through eventFilter.
  txtFilterText->installEventFilter(this);
  connect(txtFilterText, &QLineEdit::textChanged, this,
          [this] { Guarded([this] { txtFilterTextChange(); }); });
  bind(txtFilterTextButton, &TForm1::txtFilterTextButtonClick);
  panFilter->hide();

  // The status overlay, the waving figure and the retired-site notice: hidden panels that
  // the runs, the animations and the notice fill. The panels paint nothing themselves; a
  // rounded white shape fills each, so the table shows beyond its corners.
  ImageListGnomeRun = GnomeRunFrames();
  ImageListGnomeWave = GnomeWaveFrames();
  const QColor silver = Rgb(192, 192, 192);

  panStatus = new QFrame(central);
  panStatus->setObjectName(QStringLiteral("panStatus"));
  panStatus->setFrameStyle(QFrame::NoFrame);
  panStatus->resize(600, 192);
  shaStatus = new TRoundedShape(silver, Qt::white, panStatus);
  shaStatus->setObjectName(QStringLiteral("shaStatus"));
  imgGnomeRun = new QLabel(panStatus);
  imgGnomeRun->setObjectName(QStringLiteral("imgGnomeRun"));
  // The run figure's size is fixed at one frame, so frames of other sizes cannot resize it.
  imgGnomeRun->setMinimumSize(kRunFrameSize);
  imgGnomeRun->setMaximumSize(kRunFrameSize);
  imgGnomeRun->setGeometry(QRect(QPoint(24, 32), kRunFrameSize));
  imgGnomeRun->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  const std::pair<QLabel**, const char*> statusLabels[] = {
      {&lblStatus, "lblStatus"}, {&lblAddonName, "lblAddonName"}, {&lblProgress, "lblProgress"}};
  for (const auto& [label, name] : statusLabels) {
    *label = new QLabel(panStatus);
    (*label)->setObjectName(QString::fromLatin1(name));
    // Addon names come from web pages: shown as they are, never read as markup.
    (*label)->setTextFormat(Qt::PlainText);
  }
  lblStatus->setFont(SmallFont(font(), 24));
  lblAddonName->setFont(SmallFont(font(), 18));
  lblProgress->setFont(SmallFont(font(), 18));
  // The figure and the texts lie on the shape's white, clear of its rounded corners. Filled
  // with that white themselves, they are opaque: a new text or frame repaints only itself,
  // not the shape and the table under the overlay (a run changes them for every row).
  for (QLabel* l : {imgGnomeRun, lblStatus, lblAddonName, lblProgress}) SetBackground(l, Qt::white);
  panStatus->hide();

  panGnomeWave = new QFrame(central);
  panGnomeWave->setObjectName(QStringLiteral("panGnomeWave"));
  panGnomeWave->setFrameStyle(QFrame::NoFrame);
  panGnomeWave->setFixedSize(121, 152);
  Shape1 = new TRoundedShape(silver, Qt::white, panGnomeWave);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  imgGnomeWave = new QLabel(panGnomeWave);
  imgGnomeWave->setObjectName(QStringLiteral("imgGnomeWave"));
  // The wave figure is centred in its 121 by 152 panel; integer division puts any odd pixel on the
  // right and bottom.
  imgGnomeWave->setGeometry(QRect(QPoint((121 - kWaveFrameSize.width()) / 2,
                                         (152 - kWaveFrameSize.height()) / 2),
                                  kWaveFrameSize));
  panGnomeWave->stackUnder(panStatus);  // the overlay lies over the waving figure
  panGnomeWave->hide();

  panAttention = new QFrame(central);
  panAttention->setObjectName(QStringLiteral("panAttention"));
  panAttention->setFrameStyle(QFrame::NoFrame);
  panAttention->setFixedSize(660, 288);
  shaAttention = new TRoundedShape(silver, Qt::white, panAttention);
  shaAttention->setObjectName(QStringLiteral("shaAttention"));
  imgGnomeTell = new QLabel(panAttention);
  imgGnomeTell->setObjectName(QStringLiteral("imgGnomeTell"));
  imgGnomeTell->setGeometry(QRect(QPoint(24, 48), kTellPictureSize));
  // The picture is set once here and is not changed afterwards in this file.
  imgGnomeTell->setPixmap(QPixmap::fromImage(GnomeTellPicture()));
  lblAttentionMain = new QLabel(panAttention);
  lblAttentionMain->setObjectName(QStringLiteral("lblAttentionMain"));
  lblAttentionMain->setFont(SmallFont(font(), 24));
  // The title is 440 wide (660 - 196 - 24); its height of 30 is only a start, since CentrePanels
  // sets it from the wrapped text.
  lblAttentionMain->setGeometry(196, 32, 660 - 196 - 24, 30);
  lblAttentionMain->setTextFormat(Qt::PlainText);
  lblAttentionMain->setWordWrap(true);  // a long title in its large font takes two lines
  lblAttentionDesc = new QLabel(panAttention);
  lblAttentionDesc->setObjectName(QStringLiteral("lblAttentionDesc"));
  lblAttentionDesc->setWordWrap(true);
  cmdConfirm = new QPushButton(panAttention);
  cmdConfirm->setObjectName(QStringLiteral("cmdConfirm"));
  cmdConfirm->setMinimumHeight(32);
  connect(cmdConfirm, &QPushButton::clicked, this, [this] { Guarded([this] { cmdConfirmClick(); }); });
  panAttention->hide();

  // At 50 ms the run animation shows 20 frames a second and the wave 10; the status overlay closes
  // 5 seconds after its timer starts. None of the timers is started here.
  TimerAniRun = new QTimer(this);
  TimerAniRun->setObjectName(QStringLiteral("TimerAniRun"));
  TimerAniRun->setInterval(50);
  connect(TimerAniRun, &QTimer::timeout, this, [this] { Guarded([this] { TimerAniRunTimer(); }); });
  TimerAniWave = new QTimer(this);
  TimerAniWave->setObjectName(QStringLiteral("TimerAniWave"));
  TimerAniWave->setInterval(100);
  connect(TimerAniWave, &QTimer::timeout, this, [this] { Guarded([this] { TimerAniWaveTimer(); }); });
  TimerStatusClose = new QTimer(this);
  TimerStatusClose->setObjectName(QStringLiteral("TimerStatusClose"));
  TimerStatusClose->setInterval(5000);
  connect(TimerStatusClose, &QTimer::timeout, this,
          [this] { Guarded([this] { TimerStatusCloseTimer(); }); });

  // When it fires, a low-priority UpdateRequest is posted, so the repaint is queued behind other
  // pending events instead of painting at once.
  paintLater_ = new QTimer(this);
  paintLater_->setSingleShot(true);
  paintLater_->setTimerType(Qt::PreciseTimer);
  connect(paintLater_, &QTimer::timeout, this, [this] {
    QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
  });

  // Single-shot: each start calls close() once more, 100 ms later.
  closeRetry_ = new QTimer(this);
  closeRetry_->setSingleShot(true);
  closeRetry_->setInterval(100);
  connect(closeRetry_, &QTimer::timeout, this, [this] { close(); });
}

void TForm1::CreateMenus() {
  mnuMain = menuBar();
  mnuMain->setObjectName(QStringLiteral("mnuMain"));
  auto icon = [](const char* name) {
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
  };
  // A null parent adds the menu to the menu bar; the menu and its action get the same object name,
  // so both can be found by it. Captions are left empty here.
  auto menu = [this](QMenu* parentMenu, const char* name) {
    QMenu* m = parentMenu ? parentMenu->addMenu(QString()) : mnuMain->addMenu(QString());
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    return m;
  };
  // A null handler binds nothing: the checkable entries below are connected separately, and
  // pmAddonName in the popup menu stays unbound.
  auto entry = [this](QMenu* m, const char* name, const QIcon& ic, void (TForm1::*handler)(),
                      const QKeySequence& keys = {}) {
    QAction* a = m->addAction(ic, QString());
    a->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) a->setShortcut(keys);
    if (handler) bind(a, handler);
    return a;
  };

  mFile = menu(nullptr, "mFile");
  mOpenDB = entry(mFile, "mOpenDB", icon("open"), &TForm1::mOpenDBClick);
  mSaveDB = entry(mFile, "mSaveDB", icon("save"), &TForm1::mSaveDBClick,
                  QKeySequence(Qt::CTRL | Qt::Key_S));
  mExit = entry(mFile, "mExit", icon("exit"), &TForm1::mExitClick);

  mEdit = menu(nullptr, "mEdit");
  mSelAll = entry(mEdit, "mSelAll", {}, &TForm1::mSelAllClick, QKeySequence(Qt::CTRL | Qt::Key_A));
  mSelNone = entry(mEdit, "mSelNone", {}, &TForm1::mSelNoneClick,
                   QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_A));
  mEdit->addSeparator();
  mSortName = entry(mEdit, "mSortName", icon("sort"), &TForm1::mSortNameClick);
  mFilter = entry(mEdit, "mFilter", icon("filter"), &TForm1::mFilterClick,
                  QKeySequence(Qt::CTRL | Qt::Key_F));

  mAddons = menu(nullptr, "mAddons");
  mAddNewAddon = entry(mAddons, "mAddNewAddon", icon("add"), &TForm1::mAddNewAddonClick,
                       QKeySequence(Qt::CTRL | Qt::Key_N));
  mRemoveAddon = entry(mAddons, "mRemoveAddon", icon("remove"), &TForm1::mRemoveAddonClick);
  mAddons->addSeparator();
  mCheckForAddonUpdates = entry(mAddons, "mCheckForAddonUpdates", icon("check"),
                                &TForm1::mCheckForAddonUpdatesClick,
                                QKeySequence(Qt::CTRL | Qt::Key_U));
  mAddons->addSeparator();
  mUpdateAddons = entry(mAddons, "mUpdateAddons", icon("update"), &TForm1::mUpdateAddonsClick,
                        QKeySequence(Qt::CTRL | Qt::Key_I));

  mOptions = menu(nullptr, "mOptions");
  mLanguage = menu(mOptions, "mLanguage");
  mDE = entry(mLanguage, "mDE", FlagIcon("lang_de"), nullptr);
  mDE->setCheckable(true);
  mEN = entry(mLanguage, "mEN", FlagIcon("lang_en"), nullptr);
  mEN->setCheckable(true);
  mShowGnomeAnimations = entry(mOptions, "mShowGnomeAnimations", {}, nullptr);
  mShowGnomeAnimations->setCheckable(true);
  // Both options start checked, matching the initial true of GnomeAnimationsOn and
  // DirectInstallOn.
  mShowGnomeAnimations->setChecked(true);
  mDirectInstall = entry(mOptions, "mDirectInstall", {}, nullptr);
  mDirectInstall->setCheckable(true);
  mDirectInstall->setChecked(true);
  mOptions->addSeparator();
  mSelectAddonDirectory = entry(mOptions, "mSelectAddonDirectory", icon("folder"),
                                &TForm1::mSelectAddonDirectoryClick);
  mSaveOptions = entry(mOptions, "mSaveOptions", icon("saveoptions"), &TForm1::mSaveOptionsClick);

  mHelp = menu(nullptr, "mHelp");
  mShortHelp = entry(mHelp, "mShortHelp", icon("help"), &TForm1::mShortHelpClick);
  mInfo = entry(mHelp, "mInfo", icon("info"), &TForm1::mInfoClick);

  // A checkable entry flips its own check mark before the handler runs; these handlers
  // set the marks themselves, from the state they find, so the flip is undone first.
  const std::pair<QAction*, void (TForm1::*)()> checkables[] = {
      {mDE, &TForm1::mDEClick},
      {mEN, &TForm1::mENClick},
      {mShowGnomeAnimations, &TForm1::mShowGnomeAnimationsClick},
      {mDirectInstall, &TForm1::mDirectInstallClick}};
  for (const auto& [a, handler] : checkables) {
    // a = a and handler = handler copy the structured bindings into the lambda, since C++17 does
    // not allow capturing them directly.
    connect(a, &QAction::triggered, this, [this, a = a, handler = handler] {
      a->setChecked(!a->isChecked());
      Guarded([&] { (this->*handler)(); });
    });
  }
}

void TForm1::CreatePopupMenu() {
  popmnuMain = new QMenu(this);
  popmnuMain->setObjectName(QStringLiteral("popmnuMain"));
  auto icon = [](const char* name) {
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
  };
  auto entry = [this](const char* name, const QIcon& ic, void (TForm1::*handler)()) {
    QAction* a = popmnuMain->addAction(ic, QString());
    a->setObjectName(QString::fromLatin1(name));
    if (handler) bind(a, handler);
    return a;
  };
  // Separators get object names like entries and are kept in members, so they can be reached like
  // the entries.
  auto split = [this](const char* name) {
    QAction* a = popmnuMain->addSeparator();
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  // pmAddonName has no handler and is set as the menu's default action.
  pmAddonName = entry("pmAddonName", {}, nullptr);
  popmnuMain->setDefaultAction(pmAddonName);
  pmSplit1 = split("pmSplit1");
  pmAddonChanges = entry("pmAddonChanges", icon("changes"), &TForm1::pmAddonChangesClick);
  pmOpenWebsite = entry("pmOpenWebsite", icon("web"), &TForm1::pmOpenWebsiteClick);
  pmWebSearch = entry("pmWebSearch", icon("web"), &TForm1::pmWebSearchClick);
  pmSplit2 = split("pmSplit2");
  pmCheckForUpdate = entry("pmCheckForUpdate", icon("check"), &TForm1::pmCheckForUpdateClick);
  pmUpdate = entry("pmUpdate", icon("update"), &TForm1::pmUpdateClick);
  pmSplit3 = split("pmSplit3");
  pmRem = entry("pmRem", icon("remove"), &TForm1::pmRemClick);
}

void TForm1::LayoutControls() {
  QWidget* c = centralWidget();
  // Everything is placed from the client area's size, not the window's.
  const int w = c->width();
  const int h = c->height();
  imgGradient->setGeometry(0, 0, w, kHeaderHeight);
  // Each caption is centred under its button, directly below it.
  const std::pair<QToolButton*, QLabel*> pairs[] = {
      {cmdCheckForAddonUpdates, lblCheckForAddonUpdates}, {cmdUpdateAddons, lblUpdateAddons},
      {cmdAddNewAddon, lblAddNewAddon},                    {cmdRemoveAddon, lblRemoveAddon},
      {cmdFilter, lblFilter},                              {cmdHelp, lblHelp},
      {cmdInfo, lblInfo}};
  for (const auto& [b, l] : pairs) {
    // The width is measured in bold, so the caption still fits when it is shown in bold.
    QFont bold = l->font();
    bold.setBold(true);  // room for the bold caption of the filter state
    const QFontMetrics fm(bold);
    // The 4 pixels are room beyond the text's advance width.
    const int tw = fm.horizontalAdvance(l->text()) + 4;
    // Some fonts put the dots of a capital umlaut above their ascent; the label grows by
    // that much at its top, so "Über" keeps them.
    const int rise = std::max(0, -fm.boundingRect(l->text()).top() - fm.ascent());
    l->setContentsMargins(0, rise, 0, 0);
    // Example: the filter button at x 276, 45 wide, has its centre at 298; a caption 40 wide
    // starts at 278, just under the button's bottom edge.
    l->setGeometry(b->x() + b->width() / 2 - tw / 2, b->y() + b->height(), tw,
                   fm.height() + rise);
  }
  StatusBar1->setGeometry(0, h - kStatusBarHeight, w, kStatusBarHeight);
  StatusBar2->setGeometry(0, h - 2 * kStatusBarHeight, w, kStatusBarHeight);
  // Example: a client height of 620 puts StatusBar1 at y 605 and StatusBar2 at 590, leaving the
  // table y 56 to 590, 534 high; the table's height is never negative.
  StringGrid1->setGeometry(0, kHeaderHeight, w, std::max(0, h - 2 * kStatusBarHeight - kHeaderHeight));
  // The legend and the filter panel hang just under the header, left-aligned with their buttons.
  grpExplanation->move(cmdHelp->x(), kHeaderHeight);
  panFilter->move(cmdFilter->x(), kHeaderHeight);
  // These two come last, because both work from sizes set above.
  FitStatusBars();
  CentrePanels();
}

void TForm1::CentrePanels() {
  for (QWidget* p : {static_cast<QWidget*>(panStatus), static_cast<QWidget*>(panGnomeWave),
                     static_cast<QWidget*>(panAttention)})
    CentreInParent(p);
  // The notice's button sizes itself to its caption, centred under the title.
  cmdConfirm->adjustSize();
  // The button is never less than 32 pixels high, even if its natural size is smaller.
  cmdConfirm->resize(cmdConfirm->width(), std::max(32, cmdConfirm->height()));
  const int textLeft = lblAttentionMain->x();
  const int textWidth = lblAttentionMain->width();
  // heightForWidth grows the title to as many lines as its wrapped text needs at this width.
  lblAttentionMain->resize(textWidth, lblAttentionMain->heightForWidth(textWidth));
  // The button's bottom sits 32 pixels above the panel's bottom: with the panel 288 high and the
  // button 32, y is 224.
  cmdConfirm->move(textLeft + (textWidth - cmdConfirm->width()) / 2,
                   panAttention->height() - 32 - cmdConfirm->height());
  // The description fills the space between the title and the button, 8 pixels from each. Example:
  // a title at y 32, 30 high, gives descTop 70 and a height of 224 - 8 - 70 = 146.
  const int descTop = lblAttentionMain->y() + lblAttentionMain->height() + 8;
  lblAttentionDesc->setGeometry(textLeft, descTop, textWidth,
                                std::max(0, cmdConfirm->y() - 8 - descTop));
}

void TForm1::FitStatusBars() {
  // Each panel gets half of the window's width, not the bar's, so the second panel's fixed width
  // equals the first's.
  StatusBar1->setPanelWidth(0, width() / 2);
  StatusBar1->setPanelWidth(1, StatusBar1->panelWidth(0));
  // Example: a window 881 wide gives panels of 440 and pw 410; in a bar 881 wide the progress bar
  // starts at 451 and ends 20 pixels short of its right edge.
  const int pw = StatusBar1->panelWidth(1) - 30;
  ProgressBar1->setGeometry(StatusBar1->width() - 20 - pw, 2, std::max(0, pw), kProgressHeight);
}

void TForm1::FormResize() {
  PaintHeaderGradient();
  FitStatusBars();
}

// The layout runs first, so FormResize paints the gradient at the header's new size.
void TForm1::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  LayoutControls();
  Guarded([this] { FormResize(); });
}

void TForm1::PaintHeaderGradient() {
  const QColor top = Rgb(226, 224, 226);
  const QColor bottom = Rgb(209, 207, 209);
  const QColor line = Rgb(172, 170, 172);
  const int w = imgGradient->width();
  const int h = imgGradient->height();
  // At least 1 by 1, since a zero-sized pixmap is null and could not be painted on.
  QPixmap pic(std::max(1, w), std::max(1, h));
  QPainter p(&pic);
  for (int y = 0; y < h; ++y) {
    // t runs from 0 on the first row to 1 on the last. Example: h = 56, row 27, t ≈ 0.491, red 226
    // - 17 × 0.491 + 0.5 ≈ 218.2, truncated to 218.
    const double t = h > 1 ? static_cast<double>(y) / (h - 1) : 0.0;
    const QColor c = Rgb(static_cast<int>(top.red() + (bottom.red() - top.red()) * t + 0.5),
                         static_cast<int>(top.green() + (bottom.green() - top.green()) * t + 0.5),
                         static_cast<int>(top.blue() + (bottom.blue() - top.blue()) * t + 0.5));
    p.setPen(c);
    p.drawLine(0, y, w, y);
  }
  QPen pen(line);
  pen.setWidth(2);
  p.setPen(pen);
  // The 2-pixel pen is centred on y = h, just below the pixmap, so only its upper half, the last
  // row, is drawn.
  p.drawLine(0, h, w, h);
  // Painting ends before the pixmap is handed to the image.
  p.end();
  imgGradient->Picture = pic;
  imgGradient->update();
}

// The text goes to the first of StatusBar1's two panels.
void TForm1::SetStatusText(const QString& text) { StatusBar1->setPanelText(0, text); }

void TForm1::ShowDialogCentred(QDialog* dialog) {
  PlaceDialogCentred(dialog, this);
  Ask::execDialog(dialog);
}

// Help, info, the Help menu, the language entries and the direct-install entry stay enabled,
// because they are not in either list.
void TForm1::DisableCommandSet() {
  for (QWidget* b : {cmdCheckForAddonUpdates, cmdUpdateAddons, cmdAddNewAddon, cmdRemoveAddon,
                     cmdFilter})
    b->setEnabled(false);
  for (QAction* a : {mFile->menuAction(), mEdit->menuAction(), mAddons->menuAction(),
                     mUpdateAddons, mSelectAddonDirectory, mShowGnomeAnimations, mSaveOptions})
    a->setEnabled(false);
  SetFilterInputEnabled(false);
}

void TForm1::EnableCommandSet() {
  // The update command returns only if the last run was a check.
  cmdUpdateAddons->setEnabled(LastRunWasCheck);
  mUpdateAddons->setEnabled(LastRunWasCheck);
  for (QWidget* b : {cmdCheckForAddonUpdates, cmdAddNewAddon, cmdRemoveAddon, cmdFilter})
    b->setEnabled(true);
  for (QAction* a : {mFile->menuAction(), mEdit->menuAction(), mAddons->menuAction(),
                     mSelectAddonDirectory, mShowGnomeAnimations, mSaveOptions})
    a->setEnabled(true);
  SetFilterInputEnabled(true);
}

bool TForm1::eventFilter(QObject* watched, QEvent* e) {
  if (watched == centralWidget() && e->type() == QEvent::Resize) {
    // The client area resizes on its own as well as through the window, so the layout follows it
    // here too.
    LayoutControls();
  } else if (watched == cmdHelp) {
    if (e->type() == QEvent::Enter) Guarded([this] { cmdHelpMouseEnter(); });
    else if (e->type() == QEvent::Leave) Guarded([this] { cmdHelpMouseLeave(); });
  } else if (watched == txtFilterText) {
    if (e->type() == QEvent::KeyPress && txtFilterText->isEnabled()) {
      auto* ke = static_cast<QKeyEvent*>(e);
      if (ke->key() == Qt::Key_Escape) {
        // 27 is the Escape character code; the handler can set key to 0 to consume it, and then
        // the text box never sees the key.
        char key = 27;
        Guarded([&] { txtFilterTextKeyPress(key); });
        return key == 0;
      }
    } else if (e->type() == QEvent::FocusOut) {
      // Focus that moves into a popup (the box's own menu) or to another window comes
      // back; only a move to another control of this window is leaving the box.
      const auto reason = static_cast<QFocusEvent*>(e)->reason();
      if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
        Guarded([this] { txtFilterTextExit(); });
    } else if (e->type() == QEvent::Resize) {
      // Keeps the clear button 23 pixels wide on the box's right edge and as high as the box.
      txtFilterTextButton->setGeometry(txtFilterText->width() - 23, 0, 23, txtFilterText->height());
    }
  }
  // Every event reaches the base class; apart from a consumed Escape, none is stopped here.
  return QMainWindow::eventFilter(watched, e);
}
