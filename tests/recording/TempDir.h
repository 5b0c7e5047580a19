// A fixture with a temporary folder for one test (tests/support/TempFolder.h: its path holds no
// dot), removed with everything in it afterwards, and small helpers that write fixture files into
// it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "tests/support/TempFolder.h"

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_temp = std::make_unique<testsupport::TempFolder>("rmrec");
    m_dir = m_temp->Path();
  }
  void TearDown() override { m_temp.reset(); }

  std::string Path(std::string_view name) const { return (m_dir / name).string(); }

  static void WriteBytes(const std::string& path, std::string_view bytes) {
    testsupport::WriteFileBytes(path, bytes);
  }
  static std::string ReadBytes(const std::string& path) { return testsupport::ReadFileBytes(path); }

  std::unique_ptr<testsupport::TempFolder> m_temp;
  std::filesystem::path m_dir;
};
