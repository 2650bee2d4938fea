#include "uAddNew.h"

TfrmAddNew* frmAddNew = nullptr;

TfrmAddNew::TfrmAddNew(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAddNew"));
}
