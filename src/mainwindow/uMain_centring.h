#pragma once
// Placing a dialog centred over the main window, measured as a person sees both: the outer
// rectangles, with the window manager's frames.
class QDialog;
class QWidget;

// Places `dialog` (not yet shown) so that its outer rectangle is centred on `form`'s, then
// watches the showing that follows: a window manager frames a window only once it is mapped,
// so the frame used for the placement is a guess until then (the dialog's own from an
// earlier showing, otherwise the main window's). Once the real frame is known the dialog is
// moved over by the difference, if there is one, and the watch ends.
void PlaceDialogCentred(QDialog* dialog, const QWidget* form);
