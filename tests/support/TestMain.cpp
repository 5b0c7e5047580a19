// The main of the test programs that need no QApplication: a stand-in converter when started as
// one (StandInConverter.h), the program's tests otherwise.
#include <gtest/gtest.h>

#include "tests/support/StandInConverter.h"

int main(int argc, char** argv) {
  testsupport::RunStandInIfAsked(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
