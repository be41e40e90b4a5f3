// `velmor line` against the virtual sensor process, in real time: a line of ten sensors with a
// gap whose fifth refuses the update mode; save, compare, clone (with go-on and with stop after the
// failure, each sensor's memory read back), re-addressing, the batch report, output and exit
// status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/child_process.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
using Json = nlohmann::ordered_json;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

bool StartsWith(const std::string& s, const std::string& head) {
  return s.rfind(head, 0) == 0;
}
bool Has(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

// The settings areas of a saved file without the bus settings, which are each sensor's own.
Json AreasButBus(const fs::path& file) {
  Json areas = Json::parse(ReadAll(file))["areas"];
  areas.erase("bus");
  return areas;
}

// Sensors on COM2: 1-4, 5 (refuses to enter the update mode, so that nothing can be written to
// it), 6-8 and 40-41: ten with a gap; serial numbers 30000000 + address. (The line of 32 is
// cloned in virtual time, line_command_test.cpp; in real time it takes minutes.)
std::vector<std::string> LineOfTen() {
  return {"modbus=COM2,slaves=1-4,type=4,serial=30000001,name=Dryer",
          "modbus=COM2,slave=5,type=4,serial=30000005,name=Dryer 5,refuse=37",
          "modbus=COM2,slaves=6-8,type=4,serial=30000006,name=Dryer",
          "modbus=COM2,slaves=40-41,type=4,serial=30000040,name=Dryer"};
}

struct LineCommand : ::testing::Test {
  fs::path dir;
  std::unique_ptr<vtest::SimProcess> sim;
  std::string out, err;

  void SetUp() override {
    char tmpl[] = "/tmp/velmor-line-XXXXXX";
    dir = mkdtemp(tmpl);
    // The stored channel: Modbus on COM2, 9600 baud, 8,E,1, slave address 1.
    std::ofstream(dir / "CommunicationMode.ini", std::ios::binary).put(4);
    std::ofstream params(dir / "CommParameter.ini", std::ios::binary);
    const int32_t values[7] = {4, 1, 1, 3, 0, 0, 5};
    params.write(reinterpret_cast<const char*>(values), sizeof values);
  }
  void StartLine(const std::vector<std::string>& sensors) {
    sim = std::make_unique<vtest::SimProcess>(VELMOR_SIM_BIN, dir, sensors);
    ASSERT_TRUE(sim->ready()) << sim->start_error() << sim->err();
  }
  void TearDown() override {
    sim.reset();
    fs::remove_all(dir);
  }

  int Velmor(const std::vector<std::string>& args) {
    vtest::ChildSetup setup;
    setup.argv = {VELMOR_BIN};
    setup.argv.insert(setup.argv.end(), args.begin(), args.end());
    setup.argv.insert(setup.argv.end(),
                      {"--port-dir", dir.string(), "--history", (dir / "history.sqlite").string()});
    setup.env = {"XDG_CONFIG_HOME=" + (dir / "config").string(),
                 "XDG_DATA_HOME=" + (dir / "data").string(),
                 "XDG_STATE_HOME=" + (dir / "state").string()};
    setup.dir = dir;
    const vtest::ChildResult r = vtest::RunChild(setup, seconds(600));
    out = r.out;
    err = r.err;
    EXPECT_EQ(r.start_error, "");
    EXPECT_FALSE(r.timed_out) << err;
    return r.status.exited ? r.status.code : -1;
  }

  // The reference: sensor 1's saved settings with another display contrast and gas name.
  fs::path Reference(const fs::path& saved) {
    Json doc = Json::parse(ReadAll(saved));
    Json& display = doc["areas"]["display"];
    const int contrast = display["fields"]["contrast"].get<int>() == 20 ? 30 : 20;
    display["fields"]["contrast"] = contrast;
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", contrast);
    display["raw"]["contrast"]["hex"] = hex;
    const fs::path file = dir / "reference.json";
    std::ofstream(file) << doc.dump(2);
    return file;
  }

  std::vector<int32_t> ConnectionAddresses() const {
    std::vector<int32_t> v;
    std::ifstream in(dir / "CommParameter.ini", std::ios::binary);
    int32_t x;
    while (in.read(reinterpret_cast<char*>(&x), sizeof x)) v.push_back(x);
    return v;
  }
};

TEST_F(LineCommand, SavesComparesAndClonesALineGoingOnAfterTheFifthRefuses) {
  StartLine(LineOfTen());
  // Nothing scanned yet: the line is scanned first and kept.
  const fs::path saved = dir / "saved";
  ASSERT_EQ(Velmor({"line", "save", saved.string()}), 0) << err;
  EXPECT_TRUE(Has(err, "no scan of this port is kept")) << err;
  EXPECT_TRUE(fs::exists(dir / "state/velmor/line-COM2.json"));
  std::vector<std::string> lines = Lines(out);
  ASSERT_EQ(lines.size(), 10u) << out;
  EXPECT_EQ(lines[0], "Address 1, S/N 30000001: saved to " + saved.string() + "/30000001.json");
  EXPECT_TRUE(StartsWith(lines[8], "Address 40, S/N 30000040: saved to ")) << lines[8];
  EXPECT_TRUE(fs::exists(saved / "30000041.json"));
  // The user's channel keeps its address.
  EXPECT_EQ(ConnectionAddresses().at(2), 1);

  const fs::path reference = Reference(saved / "30000001.json");
  // Not confirmed: each sensor with what would change, nothing written.
  EXPECT_EQ(Velmor({"line", "clone", reference.string(), "--sensors", "1-3"}), 1);
  lines = Lines(out);
  ASSERT_EQ(lines.size(), 3u) << out;
  EXPECT_EQ(lines[0], "Address 1, S/N 30000001: the file's own sensor, left as it is");
  EXPECT_TRUE(StartsWith(lines[1], "Address 2, S/N 30000002: would change display.contrast from "))
      << lines[1];
  EXPECT_TRUE(Has(err, "nothing was written; give --yes")) << err;

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Velmor({"line", "clone", reference.string(), "--yes"}), 1) << err;
  const double clone_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "clone onto 10 sensors: " << clone_s << " s\n";
  lines = Lines(out);
  ASSERT_EQ(lines.size(), 10u) << out;
  EXPECT_TRUE(StartsWith(lines[4], "Address 5, S/N 30000005: failed: ")) << lines[4];
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(Has(lines[i], "failed"), i == 4) << lines[i];
  EXPECT_TRUE(Has(err, "9 of 10 sensors done")) << err;

  // Each sensor's memory read back: every area but the bus settings as the reference's; the
  // fifth and the file's own sensor as they were.
  const fs::path after = dir / "after";
  ASSERT_EQ(Velmor({"line", "save", after.string()}), 0) << err;
  const Json wanted = AreasButBus(reference);
  for (const fs::directory_entry& e : fs::directory_iterator(after)) {
    const std::string serial = e.path().stem().string();
    const bool as_before = serial == "30000005" || serial == "30000001";
    EXPECT_EQ(AreasButBus(e.path()), as_before ? AreasButBus(saved / e.path().filename()) : wanted)
        << serial;
  }
  EXPECT_EQ(Velmor({"line", "compare", reference.string(), "--sensors", "4-6"}), 1);
  lines = Lines(out);
  ASSERT_EQ(lines.size(), 3u) << out;
  EXPECT_EQ(lines[0], "Address 4, S/N 30000004: no differences");
  EXPECT_TRUE(StartsWith(lines[1], "Address 5, S/N 30000005: differs: display.contrast from "))
      << lines[1];
  EXPECT_EQ(lines[2], "Address 6, S/N 30000006: no differences");
}

TEST_F(LineCommand, StopsAfterTheFifthWhenAskedAndReaddressesOntoAFreeAddressOnly) {
  std::vector<std::string> line = LineOfTen();
  line.resize(3);  // 1 to 8
  StartLine(line);
  const fs::path saved = dir / "saved";
  ASSERT_EQ(Velmor({"line", "save", saved.string(), "--rescan", "--sensors", "1"}), 0) << err;
  const fs::path reference = Reference(saved / "30000001.json");
  EXPECT_EQ(Velmor({"line", "clone", reference.string(), "--yes", "--stop-on-failure", "--sensors",
                    "2-8"}),
            1);
  const std::vector<std::string> lines = Lines(out);
  ASSERT_EQ(lines.size(), 7u) << out;
  EXPECT_TRUE(Has(lines[2], "written")) << lines[2];
  EXPECT_TRUE(StartsWith(lines[3], "Address 5, S/N 30000005: failed: ")) << lines[3];
  for (int i = 4; i < 7; ++i)
    EXPECT_TRUE(Has(lines[i], "not tried (stopped after a failure)")) << lines[i];
  // The sensors after the failure were not touched.
  EXPECT_EQ(Velmor({"line", "compare", reference.string(), "--sensors", "4,6"}), 1);
  EXPECT_TRUE(Has(out, "Address 4, S/N 30000004: no differences")) << out;
  EXPECT_TRUE(Has(out, "Address 6, S/N 30000006: differs: display.contrast")) << out;

  // An address another listed sensor has is refused before a byte is sent.
  const fs::path traffic = dir / "traffic.txt";
  EXPECT_EQ(Velmor({"line", "readdress", "3", "7", "--traffic-file", traffic.string()}), 1);
  EXPECT_TRUE(Has(err, "address 7 is taken by Address 7, S/N 30000007")) << err;
  EXPECT_EQ(ReadAll(traffic), "");
  EXPECT_EQ(Velmor({"line", "readdress", "30", "31"}), 1);
  EXPECT_TRUE(Has(err, "no sensor at address 30")) << err;

  ASSERT_EQ(Velmor({"line", "readdress", "3", "33"}), 0) << err;
  EXPECT_EQ(out, "Address 3, S/N 30000003: now at address 33\n");
  EXPECT_EQ(ConnectionAddresses().at(2), 1);
  // The kept list follows the sensor, and the sensor (cloned above) answers there.
  ASSERT_EQ(Velmor({"line", "compare", reference.string(), "--sensors", "33"}), 0) << err;
  EXPECT_EQ(out, "Address 33, S/N 30000003: no differences\n");
  ASSERT_EQ(Velmor({"scan", "--range", "1-40"}), 0) << err;
  EXPECT_FALSE(Has(out, "Address 3: ")) << out;
  EXPECT_TRUE(Has(out, "Address 33: type 4, S/N 30000003")) << out;
}

TEST_F(LineCommand, OneReportForTheBatchAndTheCommandLine) {
  std::vector<std::string> line = LineOfTen();
  line.resize(1);  // 1 to 4
  StartLine(line);
  const fs::path pdf = dir / "line.pdf";
  ASSERT_EQ(Velmor({"line", "report", pdf.string(), "--rescan"}), 0) << err;
  const std::vector<std::string> lines = Lines(out);
  ASSERT_EQ(lines.size(), 4u) << out;
  EXPECT_EQ(lines[3], "Address 4, S/N 30000004: read for the report");
  const std::string bytes = ReadAll(pdf);
  ASSERT_TRUE(StartsWith(bytes, "%PDF")) << err;
  // The summary page, then at least a page per sensor.
  size_t pages = 0;
  for (size_t at = 0; (at = bytes.find("/Type /Page\n", at)) != std::string::npos; ++at) ++pages;
  if (pages == 0)
    for (size_t at = 0; (at = bytes.find("/Type /Page", at)) != std::string::npos; ++at)
      pages += bytes.compare(at, 12, "/Type /Pages") != 0;
  EXPECT_GE(pages, 5u);

  // Wrong use: exit status 2, nothing done.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"line"},
                                             {"line", "clone"},
                                             {"line", "readdress", "3"},
                                             {"line", "readdress", "3", "248"},
                                             {"line", "frob", "x"},
                                             {"line", "save", "d", "--sensors", "0-3"},
                                             {"line", "save", "d", "--yes"}})
    EXPECT_EQ(Velmor(args), 2) << args.size() << " " << err;
  // A sensor not in the list: nothing is done.
  EXPECT_EQ(Velmor({"line", "save", (dir / "x").string(), "--sensors", "1,9"}), 1);
  EXPECT_TRUE(Has(err, "no sensor at address 9")) << err;
  EXPECT_EQ(out, "");
}

}  // namespace
