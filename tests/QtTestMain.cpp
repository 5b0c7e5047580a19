// The main of the test programs that need a QApplication. The tests always run offscreen, also
// when CTest lists them at build time without the test environment. Started as a stand-in
// converter, the program acts as one instead (tests/support/StandInConverter.h).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "tests/support/StandInConverter.h"

int main(int argc, char** argv) {
  testsupport::RunStandInIfAsked(argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
