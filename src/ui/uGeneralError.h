#pragma once
// The general error box: what a handler of any window shows for an error it let through.
#include <QString>

class QWidget;

// Shows a message box titled "Error" with the error's text, on the main thread.
void ShowGeneralError(QWidget* parent, const QString& text);
