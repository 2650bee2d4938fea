/*
 * Shows the general error box by handing its text to Ask::error with the title "Error".
 */
#include "uGeneralError.h"

#include "uDialogSeam.h"

void ShowGeneralError(QWidget* parent, const QString& text) {
  Ask::error(parent, QStringLiteral("Error"), text);
}
