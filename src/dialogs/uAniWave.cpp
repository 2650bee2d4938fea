#include "uAniWave.h"

TfrmAniWave* frmAniWave = nullptr;

TfrmAniWave::TfrmAniWave(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAniWave"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}
