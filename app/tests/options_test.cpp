#include "app/options.h"

#include <gtest/gtest.h>

namespace app {
namespace {

Options Parse(std::vector<std::string> args, bool expect_ok = true) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  Options o;
  std::string error;
  EXPECT_EQ(ParseOptions(static_cast<int>(argv.size()), argv.data(), o, error), expect_ok) << error;
  return o;
}

TEST(Options, AnyArgumentCountsAsACommandLine) {
  EXPECT_TRUE(Parse({"velmor"}).empty_command_line);
  Options o = Parse({"velmor", "--port-dir", "/tmp/p", "--port", "COM3=/dev/pts/4", "--port",
                     "COM4=/dev/pts/5", "--script", "s.txt", "--traffic"});
  EXPECT_FALSE(o.empty_command_line);
  EXPECT_EQ(o.port_dir, "/tmp/p");
  EXPECT_EQ(o.port_overrides, (std::vector<std::string>{"COM3=/dev/pts/4", "COM4=/dev/pts/5"}));
  EXPECT_EQ(o.script, "s.txt");
  EXPECT_TRUE(o.traffic);
}

TEST(Options, HelpAndVersion) {
  EXPECT_TRUE(Parse({"velmor", "--help"}).help);
  EXPECT_TRUE(Parse({"velmor", "-h"}).help);
  Options o = Parse({"velmor", "--version"});
  EXPECT_TRUE(o.version);
  EXPECT_FALSE(o.help);
}

TEST(Options, BadCommandLinesAreRefused) {
  Parse({"velmor", "--script"}, false);
  Parse({"velmor", "--frobnicate"}, false);
  Parse({"velmor", "--service-password-sha256", "pavo"}, false);
  Options o = Parse({"velmor", "--service-password-sha256", std::string(64, 'a')});
  EXPECT_EQ(o.password_sha256, std::string(64, 'a'));
}

}  // namespace
}  // namespace app
