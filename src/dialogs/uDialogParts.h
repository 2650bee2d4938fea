#pragma once
// Pieces that the about, short-help and change-log windows share: the logo in the top-left
// corner, the read-only memo, the "Ok" button along the bottom, and setting a memo's text.
#include <QString>

class QDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// A 64 x 64 label showing the picture of the resource (an SVG icon).
QLabel* MakeLogo(QWidget* parent, const QString& resource);
// A read-only memo that wraps its lines and shows a vertical scroll bar only when needed.
QPlainTextEdit* MakeMemo(QWidget* parent, const QString& name);
// The "Ok" button (a fixed English caption) that closes the dialog with the result OK.
QPushButton* MakeOkButton(QDialog* dialog);
// Places the button across the dialog's whole width at its bottom, 32 pixels high.
void PlaceOkButton(QDialog* dialog, QPushButton* button);
// Sets the memo's whole text in one piece, with its redrawing suspended meanwhile.
void SetMemoText(QPlainTextEdit* memo, const QString& text);
