#pragma once
// Pieces that the about, short-help and change-log windows share: the logo in the top-left
// corner, the read-only memo, the "Ok" button along the bottom, and setting a memo's text.
#include <QString>

class QDialog;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// Gives the dialog its design size, which is also its smallest.
void SetDesignSize(QDialog* dialog, int width, int height);
// A 64 x 64 label showing the picture of the resource (an SVG icon), 5 pixels from the
// left and top edges.
QLabel* MakeLogo(QWidget* parent, const QString& resource);
// A bold label with its text at the top left, named name.
QLabel* MakeBoldLabel(QWidget* parent, const QString& name);
// Places the version label 20 pixels right of the logo and 10 from the top, reaching to the
// right edge and down to `bottom`.
void PlaceVersionLabel(QWidget* dialog, const QLabel* logo, QLabel* version, int bottom);
// A framed panel that holds a title along its top and a memo under it.
QFrame* MakePanel(QWidget* parent);
// Title along the panel's top and the memo from 5 pixels below it to the panel's bottom,
// both 2 pixels from the panel's edges.
void PlaceTitledMemo(QFrame* panel, QLabel* title, QPlainTextEdit* memo);
// A read-only memo that wraps its lines and shows a vertical scroll bar only when needed.
QPlainTextEdit* MakeMemo(QWidget* parent, const QString& name);
// The "Ok" button (a fixed English caption) that closes the dialog with the result OK.
QPushButton* MakeOkButton(QDialog* dialog);
// Places the button across the dialog's whole width at its bottom, 32 pixels high.
void PlaceOkButton(QDialog* dialog, QPushButton* button);
// Sets the memo's whole text in one piece, with its redrawing suspended meanwhile.
void SetMemoText(QPlainTextEdit* memo, const QString& text);
