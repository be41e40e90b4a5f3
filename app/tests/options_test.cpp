/*
 * Checks how ParseOptions turns argv into an Options record: global switches, the service-password
 * digest from the command line or from a file, and the trend, scan, report and line commands with
 * their own operands and options. Every test goes through Parse, which checks whether the parser
 * accepted or refused the arguments and returns whatever Options it filled, so a refused case can
 * still be inspected.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temp_dir.h"

namespace app {
namespace {

// argv points into the by-value args, which live until Parse returns; the parser's error text is
// printed only when the outcome differs from expect_ok.
Options Parse(std::vector<std::string> args, bool expect_ok = true) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  Options o;
  std::string error;
  EXPECT_EQ(ParseOptions(static_cast<int>(argv.size()), argv.data(), o, error), expect_ok) << error;
  return o;
}

// Only the bare program name gives empty_command_line; repeated --port values pile up in the order
// given.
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
  // --version sets version alone and leaves help false.
  Options o = Parse({"velmor", "--version"});
  EXPECT_TRUE(o.version);
  EXPECT_FALSE(o.help);
}

TEST(Options, BadCommandLinesAreRefused) {
  // A missing option value, an unknown option and a digest that isn't 64 characters long are
  // refused; 64 'a's are kept as given.
  Parse({"velmor", "--script"}, false);
  Parse({"velmor", "--frobnicate"}, false);
  Parse({"velmor", "--service-password-sha256", "pavo"}, false);
  Options o = Parse({"velmor", "--service-password-sha256", std::string(64, 'a')});
  EXPECT_EQ(o.password_sha256, std::string(64, 'a'));
}

// Each command takes its own words after its name; the command's name is never one of them.
TEST(Options, CommandsTakeTheirOwnArguments) {
  Options trend = Parse({"velmor", "trend", "night.csv"});
  EXPECT_TRUE(trend.trend);
  EXPECT_EQ(trend.trend_file, "night.csv");
  // trend without its file is refused.
  Parse({"velmor", "trend"}, false);
  Options scan = Parse({"velmor", "scan", "--range", "3-9", "--json", "line.json"});
  EXPECT_TRUE(scan.scan);
  EXPECT_EQ(scan.scan_first, 3);
  EXPECT_EQ(scan.scan_last, 9);
  EXPECT_EQ(scan.scan_json, "line.json");
  // The range must ascend: 9-3 is refused, while 3-9 gives first 3 and last 9.
  Parse({"velmor", "scan", "--range", "9-3"}, false);
  Options report = Parse({"velmor", "report", "r.pdf"});
  EXPECT_EQ(report.report_file, "r.pdf");
}

// The digest on the command line is visible to every user in the process list; from a file it
// is not. The file may hold the digest alone or sha256sum's line.
TEST(Options, TheServicePasswordDigestComesFromAFile) {
  vtest::TempWorkingDir dir;
  const std::string digest(64, 'c');
  struct Case {
    std::string content;
    bool ok;
  };
  // Accepted: the bare digest, the digest with a newline, or the digest with spaces and
  // sha256sum's trailing " -". Refused: 63 digits, upper-case digits, an empty file, and a valid
  // digest followed by 5000 spaces.
  for (const Case& c :
       {Case{digest, true}, Case{digest + "\n", true}, Case{"  " + digest + "  -\n", true},
        Case{std::string(63, 'c') + "\n", false}, Case{std::string(64, 'C'), false},
        Case{"", false}, Case{digest + std::string(5000, ' '), false}}) {
    // The temporary stream truncates, writes and closes at the end of this statement, so the file
    // is complete before Parse reads it.
    std::ofstream("digest") << c.content;
    Options o = Parse({"velmor", "--service-password-file", "digest"}, c.ok);
    // A refused file leaves password_sha256 empty.
    EXPECT_EQ(o.password_sha256, c.ok ? digest : "") << c.content;
  }
  Parse({"velmor", "--service-password-file", "missing"}, false);
  Parse({"velmor", "--service-password-file"}, false);
  // A valid file again, so the refusal below comes only from giving both sources.
  std::ofstream("digest") << digest;
  // One digest only.
  Parse({"velmor", "--service-password-file", "digest", "--service-password-sha256", digest},
        false);
}

// `velmor line COMMAND`: its operands, its own options, and what each command needs.
TEST(Options, TheLineCommandsTakeTheirOperandsAndTheirOwnOptions) {
  Options cloning = Parse({"velmor", "line", "clone", "ref.json", "--yes", "--stop-on-failure",
                           "--sensors", "3,5-7", "--rescan"});
  EXPECT_EQ(cloning.line_command, "clone");
  EXPECT_EQ(cloning.line_operands, std::vector<std::string>{"ref.json"});
  EXPECT_TRUE(cloning.line_yes);
  EXPECT_TRUE(cloning.line_stop_on_failure);
  EXPECT_TRUE(cloning.line_rescan);
  // --sensors expands ranges inclusively: 3,5-7 gives 3, 5, 6, 7.
  EXPECT_EQ(cloning.line_sensors, (std::vector<int>{3, 5, 6, 7}));
  Options readdress = Parse({"velmor", "line", "readdress", "1", "17"});
  EXPECT_EQ(readdress.line_operands, (std::vector<std::string>{"1", "17"}));
  // Refused: no command, too few or too many operands, --yes on compare, readdress to 0 or to a
  // range, a --sensors list with a trailing comma or with no list, an operand for erase, and
  // --script after a line command.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"velmor", "line"},
           {"velmor", "line", "save"},
           {"velmor", "line", "save", "a", "b"},
           {"velmor", "line", "compare", "f", "--yes"},
           {"velmor", "line", "readdress", "1", "0"},
           {"velmor", "line", "readdress", "1", "2-3"},
           {"velmor", "line", "report", "r.pdf", "--sensors", "5,"},
           {"velmor", "line", "report", "r.pdf", "--sensors"},
           {"velmor", "line", "erase", "x"},
           {"velmor", "line", "save", "d", "--script", "s.txt"}})
    Parse(bad, false);
}

}  // namespace
}  // namespace app
