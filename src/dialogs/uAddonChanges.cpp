#include "uAddonChanges.h"

TfrmAddonChanges* frmAddonChanges = nullptr;

TfrmAddonChanges::TfrmAddonChanges(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAddonChanges"));
}
