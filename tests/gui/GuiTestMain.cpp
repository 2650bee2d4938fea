// GoogleTest with one application object for the whole test program.
#include <QApplication>

#include <gtest/gtest.h>

#include "ulanguage.h"

int main(int argc, char** argv) {
  // Listing the tests also creates the application; it never needs a display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
#ifdef PELLMARCH_TEST_CATALOGUE_DIR
  SetCatalogueFolders({QStringLiteral(PELLMARCH_TEST_CATALOGUE_DIR)});
#endif
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
