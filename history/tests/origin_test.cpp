// The laptop id: made once, kept in the config folder, and never overwritten when the file holds
// something else.
#include "history/origin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/temp_dir.h"

namespace history {
namespace {

TEST(LaptopId, IsMadeOnceAndKept) {
  vtest::TempWorkingDir dir;
  std::string error;
  const std::string id = LaptopId(dir.path(), error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(LaptopId(dir.path(), error), id);
  EXPECT_NE(RandomKey(), RandomKey());
  // Another laptop's folder gets another id.
  vtest::TempWorkingDir other;
  EXPECT_NE(LaptopId(other.path(), error), id);
}

TEST(LaptopId, AFileOfOtherContentIsLeftAsItIs) {
  vtest::TempWorkingDir dir;
  const std::string path = dir.path() + "/" + kLaptopIdFile;
  std::ofstream(path) << "not an id\n";
  std::string error;
  EXPECT_EQ(LaptopId(dir.path(), error), "");
  EXPECT_NE(error.find(path), std::string::npos);
  std::ifstream in(path);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "not an id");
}

}  // namespace
}  // namespace history
