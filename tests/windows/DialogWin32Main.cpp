// Entry point of the Windows dialog tests. A copy of this program named ClipRemuxer.exe or
// ffmpeg.exe acts as that converter instead (tests/support/StandInConverter.h); the tests' fixture
// writes what it does.
#include <gtest/gtest.h>

#include "res/Templates.h"
#include "tests/support/StandInConverter.h"

int main(int argc, char** argv) {
  testsupport::RunStandInIfAsked(argc, argv);
  InitProgramResources();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
