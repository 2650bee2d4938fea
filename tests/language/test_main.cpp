// Translators work only with an application object, so the language tests bring their own
// main(). It also notes the catalogue folders before any test replaces them.
#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include "ulanguage.h"

QStringList gDefaultCatalogueFolders;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  gDefaultCatalogueFolders = CatalogueFolders();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
