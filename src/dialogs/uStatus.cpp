#include "uStatus.h"

TfrmStatus* frmStatus = nullptr;

TfrmStatus::TfrmStatus(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmStatus"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}
