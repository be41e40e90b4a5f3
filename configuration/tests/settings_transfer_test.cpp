// Save, compare and restore against the in-process virtual sensors in virtual time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "configuration/compare.h"
#include "configuration/restore.h"
#include "configuration/settings_document.h"
#include "device/identification.h"
#include "device/memory_map.h"
#include "device/service_frames.h"
#include "testing/file_faults.h"
#include "testing/memory_journal.h"
#include "testing/temp_dir.h"
#include "testing/virtual_sensors.h"
#include "transport/transport.h"

namespace configuration {
namespace {

// A copy of all of the virtual sensor's memory. The defaulted == compares every byte;
// MemoryDifferences says where two copies differ.
struct Memories {
  sim::Memory256 parameters, float_memory;
  std::array<sim::Memory256, sim::kBankCount> banks;
  std::array<uint8_t, 3> unit_codes;
  uint8_t gas_index;
  bool operator==(const Memories&) const = default;
};

// "memory bank address: was -> is" for every byte that differs.
std::string MemoryDifferences(const Memories& a, const Memories& b) {
  std::string out;
  // Adds one line per differing byte, such as "bank 2 17: 5 -> 6"; both memories have the same
  // size.
  auto diff = [&out](const char* what, int bank, const sim::Memory256& x, const sim::Memory256& y) {
    for (size_t i = 0; i < x.size(); ++i) {
      if (x[i] != y[i]) {
        out += std::string(what) + " " + std::to_string(bank) + " " + std::to_string(i) + ": " +
               std::to_string(x[i]) + " -> " + std::to_string(y[i]) + "\n";
      }
    }
  };
  diff("parameters", 0, a.parameters, b.parameters);
  diff("float", 0, a.float_memory, b.float_memory);
  // Banks from 1 upward are listed; bank 0 is not compared here.
  for (int bank = 1; bank < sim::kBankCount; ++bank)
    diff("bank", bank, a.banks[bank], b.banks[bank]);
  // Unit codes and gas index are named without their values.
  if (a.unit_codes != b.unit_codes) out += "unit codes\n";
  if (a.gas_index != b.gas_index) out += "gas index\n";
  return out;
}

// Parameterized by device type. The link starts on the service kit channel with option 0 until
// ServiceKit sets the module. `questions` collects every question Restore asks, and `answer` is
// what each one gets.
struct TransferTest : ::testing::TestWithParam<int> {
  vtest::AppWorld w;
  vtest::VirtualSensors sensors{w};
  sim::SimSensor* sensor = nullptr;
  SensorLink link{w.device, transport::kModeServiceKit, 0};
  vtest::MemoryJournal journal;
  std::vector<std::string> questions;
  bool answer = true;

  // The body runs before any member is destroyed, so the transport's port is released while the
  // virtual sensors, declared after `w` and destroyed before it, still exist.
  ~TransferTest() override { w.transport.state.port.reset(); }

  // Creates one virtual sensor of `type` with the option module and serial 12345678. It then
  // selects the service kit and its line and detects the device type, so that w.device knows the
  // type the area lists depend on. An ASSERT failure returns only from this helper; the test goes
  // on.
  void ServiceKit(int type, int option) {
    sim::SensorConfig c;
    c.option_identifier = option;
    c.serial_number = 12345678;
    sensor = &sensors.ServiceKit(type, 1, c);
    transport::Transport& t = w.transport;
    transport::SelectServiceKit(t);
    t.state.port_a = t.state.port_b = 0;
    t.state.port_selector = 0;
    ASSERT_EQ(transport::SwitchServiceLine(t, 2), transport::kOk);
    ASSERT_EQ(device::DetectDeviceType(w.device), device::kOk);
    link.option = static_cast<uint16_t>(option);
  }

  // The identity Restore checks a file against: the serial number the sensor was made with and the
  // module in the link.
  history::SensorIdentity Identity() const {
    history::SensorIdentity id;
    id.device_type = w.device.device_type;
    id.serial_number = 12345678;
    id.option_identifier = link.option;
    return id;
  }

  // A document as a save makes it, from a read of every area; a failed read names its area in the
  // test output.
  SettingsDocument Save() {
    SettingsDocument d;
    d.program_version = "test";
    d.saved_utc = UtcNow();
    d.sensor = Identity();
    d.channel = "Service kit";
    std::string failed;
    EXPECT_EQ(ReadAllAreas(link, d.areas, failed), device::kOk) << failed;
    return d;
  }

  // Copies, so a later comparison sees the memory as it was when taken.
  Memories Memory() const {
    const sim::SensorModel& m = sensor->model;
    return {m.parameters, m.float_memory, m.banks, m.unit_codes, m.gas_index};
  }

  // Each question is recorded and answered with `answer`, so a test can confirm or cancel the
  // restore.
  RestoreResult RestoreFrom(const SettingsDocument& d, history::SensorIdentity id) {
    RestoreRequest r{link, id, "Service kit", &journal, [this](const std::string& q) {
                       questions.push_back(q);
                       return answer;
                     }};
    return Restore(r, d);
  }

  // Counts everything the program has sent to the sensor on its port. Tests compare counts before
  // and after to prove that nothing, or only reads, went out.
  size_t Frames() { return sensors.Com(1).writes().size(); }

  // Changes one byte of the first cell of each area (its last byte for floats keeps it a number)
  // through the areas' own writes.
  void ChangeEveryArea(const SettingsDocument& d) {
    // Each area is copied, so the saved document keeps its values. Each change differs from
    // whatever was there: contrast 22 becomes 20 and 20 becomes 25, the divider swaps between 10
    // and 100, and the others flip a bit or add one.
    for (AreaSnapshot a : d.areas) {
      for (device::SettingsCell& c : a.cells) {
        if (c.name == "gas_type_name") c.bytes[0] = 'X';
        if (c.name == "reference_pressure_hPa") c.bytes[0] ^= 0x40;
        if (c.name == "contrast") c.bytes[0] = static_cast<uint8_t>(c.bytes[0] == 20 ? 25 : 20);
        if (c.name == "hysteresis") c.bytes[0] ^= 0x01;
        if (c.name == "pulse_divider") c.bytes[0] = c.bytes[0] == 10 ? 100 : 10;
        if (c.name == "mbus_block") c.bytes[0] = static_cast<uint8_t>(c.bytes[0] + 1);
      }
      // Written through WriteArea, the path the dialogs use, so the change reaches the memory as a
      // user's would.
      const device::WriteReport report = WriteArea(link, a);
      ASSERT_TRUE(report.ok()) << a.name << ": " << report.Summary();
    }
  }
};

TEST_P(TransferTest, SaveChangeRestoreGivesTheStartingMemoryBack) {
  // Device type 4 gets the HART module; the others get option 0x8000.
  ServiceKit(GetParam(), GetParam() == 4 ? device::kOptionHart : 0x8000);
  const Memories start = Memory();
  const SettingsDocument saved = Save();
  ASSERT_GE(saved.areas.size(), 2u);

  // Through the file: what is written is what is read back.
  std::string error;
  // Through the text and back: an empty comparison with the saved areas shows that nothing is
  // lost.
  const auto parsed = ParseDocument(ToText(saved), error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_TRUE(Compare(parsed->areas, saved.areas).empty());

  ChangeEveryArea(saved);
  const SettingsDocument changed = Save();
  const std::vector<Difference> differences = Compare(parsed->areas, changed.areas);
  EXPECT_FALSE(differences.empty());
  // A difference is only listed where the two values really differ.
  for (const Difference& d : differences) EXPECT_NE(d.file_value, d.sensor_value) << d.field;

  // Restored from the parsed file, against the sensor as changed.
  const RestoreResult result = RestoreFrom(*parsed, Identity());
  EXPECT_EQ(result.status, RestoreStatus::kWritten) << result.message;
  EXPECT_TRUE(result.not_written.empty());
  EXPECT_FALSE(sensor->model.update_mode);
  EXPECT_TRUE(Compare(parsed->areas, Save().areas).empty());
  // Stronger than Compare: bytes outside any cell must also be as they were at the start.
  EXPECT_EQ(MemoryDifferences(start, Memory()), "") << "the sensor's memory differs from its start";
  // Every area written is in the history, before and after side by side.
  ASSERT_EQ(journal.entries.size(), result.written.size());
  for (const history::Entry& e : journal.entries) {
    EXPECT_EQ(e.outcome, history::Outcome::kWritten);
    EXPECT_NE(e.before_json, e.after_json);
  }
}

// Restoring the settings the sensor already holds must only read. The frames counted from `before`
// cover one measuring save and the restore, so their total may be twice a save's reads and no
// more.
TEST_P(TransferTest, AnIdenticalFileWritesNothing) {
  ServiceKit(GetParam(), 0x8000);
  const SettingsDocument saved = Save();
  const size_t before = Frames();
  Save();
  const size_t reads = Frames() - before;
  const RestoreResult result = RestoreFrom(saved, Identity());
  EXPECT_EQ(result.status, RestoreStatus::kNothingToDo);
  EXPECT_EQ(Frames() - before, 2 * reads) << "a restore of the same settings sent more than reads";
  EXPECT_TRUE(journal.entries.empty());
  EXPECT_TRUE(questions.empty());
}

// Runs for device types 4, 5 and 6.
INSTANTIATE_TEST_SUITE_P(DeviceTypes, TransferTest, ::testing::Values(4, 5, 6));

// The M-Bus module's block is a settings area on the service kit (where its dialog opens).
class MBusTransferTest : public TransferTest {};

// The bus area comes last and holds the M-Bus block; the read has to leave update mode again. A
// change to the block's first byte shows as the single field mbus_block.primary_address.
TEST_P(MBusTransferTest, TheBlockIsSavedComparedFieldByFieldAndRestored) {
  ServiceKit(GetParam(), device::kOptionMBus);
  const Memories start = Memory();
  const SettingsDocument saved = Save();
  ASSERT_FALSE(saved.areas.empty());
  EXPECT_EQ(saved.areas.back().name, kAreaBus);
  ASSERT_NE(device::FindCell(saved.areas.back().cells, "mbus_block"), nullptr);
  EXPECT_FALSE(sensor->model.update_mode);  // the read leaves update mode again
  std::string error;
  const auto parsed = ParseDocument(ToText(saved), error);
  ASSERT_TRUE(parsed) << error;
  // MBusFields gives the block as an object of its fields.
  EXPECT_TRUE(ToJson(saved)["areas"]["bus"]["fields"]["mbus_block"].contains("primary_address"));

  ChangeEveryArea(saved);
  const std::vector<Difference> differences = Compare(parsed->areas, Save().areas);
  const auto bus = std::find_if(differences.begin(), differences.end(),
                                [](const Difference& d) { return d.area == kAreaBus; });
  ASSERT_NE(bus, differences.end());
  EXPECT_EQ(bus->field, "mbus_block.primary_address");
  // Only the block's one changed field differs in the bus area.
  EXPECT_EQ(std::count_if(differences.begin(), differences.end(),
                          [](const Difference& d) { return d.area == kAreaBus; }),
            1);

  const RestoreResult result = RestoreFrom(*parsed, Identity());
  EXPECT_EQ(result.status, RestoreStatus::kWritten) << result.message;
  EXPECT_FALSE(sensor->model.update_mode);
  EXPECT_EQ(MemoryDifferences(start, Memory()), "");
  // The bus area is the last one written.
  EXPECT_EQ(journal.entries.back().area, kAreaBus);
  EXPECT_EQ(journal.entries.back().outcome, history::Outcome::kWritten);
}

INSTANTIATE_TEST_SUITE_P(DeviceTypes, MBusTransferTest, ::testing::Values(4, 5, 6));

// The bus area appears only over the service kit and only with an M-Bus module, as the last area,
// for the plain module and the analog pivot one alike. Other channels and an analog module have
// none.
TEST(Areas, TheMBusBlockIsAnAreaOnlyOnTheServiceKitOfAnMBusModule) {
  using transport::kModeServiceKit;
  const std::vector<std::string> kit_mbus = AreasOf(4, device::kOptionMBus, kModeServiceKit);
  EXPECT_EQ(kit_mbus.back(), kAreaBus);
  EXPECT_EQ(AreasOf(5, device::kOptionMBusAnalogPivot, kModeServiceKit).back(), kAreaBus);
  for (transport::CommMode channel :
       {transport::kModeBluetooth, transport::kModeModbus, transport::kModeHart}) {
    const auto areas = AreasOf(4, device::kOptionMBus, channel);
    EXPECT_EQ(std::count(areas.begin(), areas.end(), kAreaBus), 0)
        << transport::ChannelName(channel);
  }
  const auto analog = AreasOf(4, device::kOptionAnalog, kModeServiceKit);
  EXPECT_EQ(std::count(analog.begin(), analog.end(), kAreaBus), 0);
}

struct RestoreChecks : TransferTest {};

// A file from another device type, and then from another module, is refused with both values in
// the message, with no frame sent and no history entry.
TEST_F(RestoreChecks, AnotherDeviceTypeOrModuleIsRefusedWithNothingSent) {
  ServiceKit(4, device::kOptionHart);
  SettingsDocument saved = Save();
  const size_t before = Frames();
  saved.sensor.device_type = 5;
  RestoreResult r = RestoreFrom(saved, Identity());
  EXPECT_EQ(r.status, RestoreStatus::kRefused);
  EXPECT_NE(r.message.find("device type 5"), std::string::npos) << r.message;
  EXPECT_NE(r.message.find("device type 4"), std::string::npos) << r.message;
  saved.sensor.device_type = 4;
  saved.sensor.option_identifier = device::kOptionModbus;
  r = RestoreFrom(saved, Identity());
  EXPECT_EQ(r.status, RestoreStatus::kRefused);
  // Both module identifiers appear as four hex digits.
  EXPECT_NE(r.message.find("8001"), std::string::npos) << r.message;
  EXPECT_NE(r.message.find("8003"), std::string::npos) << r.message;
  EXPECT_EQ(Frames(), before);
  EXPECT_TRUE(journal.entries.empty());
}

// A file from another serial number is asked about once: a no cancels with nothing sent, and a yes
// writes. ChangeEveryArea leaves something to write, so the question is reached.
TEST_F(RestoreChecks, AnotherSerialNumberIsAskedAbout) {
  ServiceKit(4, 0x8000);
  SettingsDocument saved = Save();
  saved.sensor.serial_number = 87654321;
  ChangeEveryArea(saved);
  const size_t before = Frames();
  answer = false;
  RestoreResult r = RestoreFrom(saved, Identity());
  EXPECT_EQ(r.status, RestoreStatus::kCancelled);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("87654321"), std::string::npos);
  EXPECT_EQ(Frames(), before);
  answer = true;
  r = RestoreFrom(saved, Identity());
  EXPECT_EQ(r.status, RestoreStatus::kWritten) << r.message;
}

// The sensor's value first, then the file's: Restore's question once read "contrast: 25 -> 22"
// while the file's 25 was about to be written over the sensor's 22.
TEST(DifferencesText, NamesWhatIsOnTheSensorAndWhatTheFileHolds) {
  // The aggregate order is area, field, file value, sensor value. The file holds 25 and the sensor
  // 22, and both texts put the sensor's 22 first.
  const std::vector<Difference> d = {{"display", "contrast", "25", "22"}};
  EXPECT_EQ(DifferencesText(d, DifferencesFor::kCompare),
            "Area / field: on the sensor now | in the file\ndisplay / contrast: 22 | 25\n");
  EXPECT_EQ(DifferencesText(d, DifferencesFor::kRestore),
            "Area / field: on the sensor now -> will be written\ndisplay / contrast: 22 -> 25\n");
}

// The question shows the first difference as sensor value -> file value.
TEST_F(RestoreChecks, TheQuestionShowsTheSensorsValueBecomingTheFiles) {
  ServiceKit(4, 0x8000);
  SettingsDocument saved = Save();
  ChangeEveryArea(saved);
  answer = false;
  (void)RestoreFrom(saved, Identity());
  ASSERT_EQ(questions.size(), 1u);
  const std::vector<Difference> differences = Compare(saved.areas, Save().areas);
  ASSERT_FALSE(differences.empty());
  const Difference& first = differences.front();
  EXPECT_NE(questions[0].find(first.area + " / " + first.field + ": " + first.sensor_value +
                              " -> " + first.file_value),
            std::string::npos)
      << questions[0];
}

TEST_F(RestoreChecks, StopsAtTheFirstFailureAndSaysWhatWasWritten) {
  ServiceKit(4, 0x8000);
  const SettingsDocument saved = Save();
  ChangeEveryArea(saved);
  // The sensor refuses the first write of the switching output: its flags byte.
  sensor->faults.refuse = {{device::kCmdWrite, device::kWriteRegisters,
                            static_cast<uint8_t>(device::param::kSwitchingOutputFlags.address), 0}};
  // Areas go in the order flow, analog_outputs, display. The refused flags write fails
  // analog_outputs after flow is written, and display is never begun.
  const RestoreResult r = RestoreFrom(saved, Identity());
  EXPECT_EQ(r.status, RestoreStatus::kFailed);
  EXPECT_EQ(r.written, std::vector<std::string>{kAreaFlow});
  EXPECT_EQ(r.not_written, (std::vector<std::string>{kAreaAnalogOutputs, kAreaDisplay}));
  EXPECT_NE(r.message.find("analog_outputs"), std::string::npos) << r.message;
  // Update mode is left even after the failure.
  EXPECT_FALSE(sensor->model.update_mode);
  // Two history entries: flow written, and analog_outputs not written, with a failed step above 0.
  ASSERT_EQ(journal.entries.size(), 2u);
  EXPECT_EQ(journal.entries[0].outcome, history::Outcome::kWritten);
  EXPECT_EQ(journal.entries[1].area, kAreaAnalogOutputs);
  EXPECT_NE(journal.entries[1].outcome, history::Outcome::kWritten);
  EXPECT_GT(journal.entries[1].failed_step, 0);
  // The display still holds its changed contrast.
  sensor->faults.refuse.clear();
  // With the fault cleared, the two areas not written still differ from the file.
  const auto left = Compare(saved.areas, Save().areas);
  EXPECT_EQ(AreasThatDiffer(left), (std::vector<std::string>{kAreaAnalogOutputs, kAreaDisplay}));
}

// A file without some of the sensor's areas: the areas it holds are written where they differ,
// the ones it lacks are named and left as they are, and the restore never counts as a success.
struct MissingAreaCase {
  const char* name;
  std::vector<std::string> dropped;  // from the file
  bool sensor_changed;               // every area changed on the sensor after the save
  // The areas expected as written, in order.
  std::vector<std::string> written;
  // The labels expected in the result's list of areas not written.
  std::vector<std::string> not_written;
  // A text the result's message must contain.
  std::string says;
};

// Display dropped with nothing else differing: nothing is written, yet the restore fails. Display
// dropped after changes: the other two are written. Two areas dropped: only flow is written, and
// the third case's text is checked as a part of the message.
const MissingAreaCase kMissingAreaCases[] = {
    {"NothingElseDiffers",
     {kAreaDisplay},
     false,
     {},
     {"display (not in the file)"},
     "The file has no display area: the sensor's display settings were left as they "
     "are.\nNothing was written.\nNot written: display (not in the file)."},
    {"TheOthersDiffer",
     {kAreaDisplay},
     true,
     {kAreaFlow, kAreaAnalogOutputs},
     {"display (not in the file)"},
     "The file has no display area: the sensor's display settings were left as they "
     "are.\nRestore finished, but not every area was written.\nWritten: flow, analog_outputs."},
    {"TwoMissingTheOtherDiffers",
     {kAreaAnalogOutputs, kAreaDisplay},
     true,
     {kAreaFlow},
     {"analog_outputs (not in the file)", "display (not in the file)"},
     "The file has no analog_outputs, display areas: the sensor's settings there were left as "
     "they are.\n"},
};

struct MissingAreaRestore : TransferTest {};

TEST_P(MissingAreaRestore, TheAreasAreNamedTheOthersWrittenAndTheResultIsNoSuccess) {
  const MissingAreaCase& c = kMissingAreaCases[GetParam()];
  auto dropped = [&c](const std::string& area) {
    return std::find(c.dropped.begin(), c.dropped.end(), area) != c.dropped.end();
  };
  ServiceKit(4, 0x8000);
  SettingsDocument file = Save();
  if (c.sensor_changed) ChangeEveryArea(file);
  // Read after the changes, so it is what the dropped areas must still hold after the restore.
  const std::vector<AreaSnapshot> before = Save().areas;
  // Areas are dropped only now, so the saved areas and `before` both had every area.
  std::erase_if(file.areas, [&](const AreaSnapshot& a) { return dropped(a.name); });

  const RestoreResult r = RestoreFrom(file, Identity());
  EXPECT_EQ(r.status, RestoreStatus::kFailed) << r.message;
  EXPECT_EQ(r.written, c.written);
  EXPECT_EQ(r.not_written, c.not_written);
  EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
  for (const std::string& n : c.not_written)
    EXPECT_NE(r.message.find(n), std::string::npos) << r.message;
  // The message must not claim the sensor already holds the file's settings.
  EXPECT_EQ(r.message.find("already holds"), std::string::npos) << r.message;
  EXPECT_FALSE(sensor->model.update_mode);

  // Asked only about what will change; the areas the file lacks are not among the changes.
  ASSERT_EQ(questions.size(), c.written.empty() ? 0u : 1u);
  for (const std::string& q : questions) {
    for (const std::string& area : c.dropped)
      EXPECT_EQ(q.find(area + " /"), std::string::npos) << q;
    EXPECT_NE(q.find("Left as they are: " + c.not_written.front()), std::string::npos) << q;
  }
  ASSERT_EQ(journal.entries.size(), c.written.size());
  for (size_t i = 0; i < c.written.size(); ++i) {
    EXPECT_EQ(journal.entries[i].area, c.written[i]);
    EXPECT_EQ(journal.entries[i].outcome, history::Outcome::kWritten);
  }
  // The areas the file holds are the file's now; the others are as they were before.
  const std::vector<AreaSnapshot> after = Save().areas;
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    const AreaSnapshot* in_file = nullptr;
    for (const AreaSnapshot& a : file.areas)
      if (a.name == after[i].name) in_file = &a;
    EXPECT_TRUE(Compare({in_file ? *in_file : before[i]}, {after[i]}).empty()) << after[i].name;
    EXPECT_EQ(in_file == nullptr, dropped(after[i].name));
  }
}

// Parameters are indexes into kMissingAreaCases; the generator names each test after its case.
INSTANTIATE_TEST_SUITE_P(Cases, MissingAreaRestore,
                         ::testing::Range(0, static_cast<int>(std::size(kMissingAreaCases))),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(kMissingAreaCases[info.param].name);
                         });

// A small document with one display area of two cells is written, then spoiled one way at a time;
// each spoiled text must fail ParseDocument with its phrase in the message.
TEST(SettingsDocument, DamagedOrForeignFilesGetAClearMessage) {
  SettingsDocument d;
  d.program_version = "1";
  d.saved_utc = "2026-12-13T05:00:00Z";
  d.sensor.device_type = 4;
  d.channel = "Service kit";
  d.areas.push_back({"display",
                     {{"display_flags", device::CellKind::kFlags, {0x05}},
                      {"contrast", device::CellKind::kByte, {22}}}});
  const std::string good = ToText(d);
  std::string error;
  ASSERT_TRUE(ParseDocument(good, error)) << error;
  // The contrast cell's named field appears as the number 22.
  EXPECT_NE(good.find("\"contrast\": 22"), std::string::npos) << good;

  // Replaces the first occurrence of `from` in the good text.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  using Json = nlohmann::ordered_json;
  // Edits the parsed JSON and dumps it again, for changes that text replacement cannot make.
  auto edited = [&](const std::function<void(Json&)>& edit) {
    Json j = Json::parse(good);
    edit(j);
    return j.dump(2);
  };
  // "\"hex\": \"16\"" is the contrast cell's raw byte, 22; "\"contrast\": 22" occurs only among
  // the named fields, since the raw cell is an object.
  const struct {
    std::string text;
    std::string says;
  } cases[] = {
      {good.substr(0, good.size() / 2), "not readable JSON"},
      {"[]", "not readable JSON"},
      {replaced("velmor-settings", "other"), "not a settings file"},
      {replaced("\"format_version\": 1", "\"format_version\": 2"), "format version 2"},
      {replaced("\"contrast\": 22", "\"contrast\": 23"), "contrast does not match"},
      {replaced("\"hex\": \"16\"", "\"hex\": \"1g\""), "cannot be read"},
      {replaced("\"sensor\"", "\"sensors\""), "damaged"},
      {edited([](Json& j) { j["areas"] = Json::array({j["areas"]["display"]}); }),
       "its areas are not"},
      {edited([](Json& j) { j["areas"]["display"] = 5; }), "the area display lacks"},
      {edited([](Json& j) { j["areas"]["display"].erase("raw"); }), "the area display lacks"},
      {edited([](Json& j) { j["areas"]["display"].erase("fields"); }), "the area display lacks"},
      {edited([](Json& j) { j["areas"]["display"]["fields"] = "22"; }), "the area display lacks"},
      {edited([](Json& j) {
         // Both parts are present, but the raw one is empty.
         j["areas"]["display"] = {{"fields", Json::object()}, {"raw", Json::object()}};
       }),
       "the area display lacks"},
      {edited([](Json& j) { j["areas"]["display"]["raw"]["contrast"] = "16"; }),
       "display.contrast cannot be read"},
      {edited([](Json& j) { j["areas"]["display"]["raw"]["contrast"].erase("hex"); }),
       "display.contrast cannot be read"},
      {edited([](Json& j) { j["areas"]["display"]["raw"]["contrast"]["kind"] = "word"; }),
       "display.contrast cannot be read"},
      {edited([](Json& j) { j["areas"]["display"]["raw"]["contrast"]["hex"] = 22; }),
       "display.contrast cannot be read"},
      {edited([](Json& j) { j["areas"]["display"]["fields"]["brightness"] = 3; }),
       "named fields without raw cells"},
  };
  // Each case must fail and name its problem.
  for (const auto& c : cases) {
    EXPECT_FALSE(ParseDocument(c.text, error)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
// A settings file is the user's: its mode is what the umask leaves of 0644, a read-only one is
// kept, and nothing is written through a link or left half written.
TEST(SettingsDocument, AFileIsWrittenAsTheUmaskSaysAndNeverOverAReadOnlyOne) {
  // Runs in a temporary working directory.
  vtest::TempWorkingDir dir;
  namespace fs = std::filesystem;
  std::string error;
  // umask 077 turns 0644 into 0600, owner read and write only. The mask is process-wide, so it is
  // put back right after the write.
  const mode_t old_mask = ::umask(077);
  EXPECT_TRUE(WriteTextFile("private.json", "{}", error)) << error;
  ::umask(old_mask);
  EXPECT_EQ(fs::status("private.json").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);

  // A file with mode 0444 must be refused with the read-only reason and keep its contents.
  vtest::TempWorkingDir::Write("kept.json", {'{', '}'});
  fs::permissions("kept.json",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_FALSE(WriteTextFile("kept.json", "{\"a\": 1}", error));
  EXPECT_NE(error.find("read-only"), std::string::npos) << error;
  EXPECT_EQ(vtest::TempWorkingDir::Read("kept.json"), (std::vector<uint8_t>{'{', '}'}));
  {
    // While the disk is full the write fails, and the earlier "{}" stays whole.
    vtest::FullDisk full;
    EXPECT_FALSE(WriteTextFile("private.json", "{\"a\": 1}", error));
  }
  EXPECT_EQ(vtest::TempWorkingDir::Read("private.json"), (std::vector<uint8_t>{'{', '}'}));
  // A FIFO is refused rather than waited on.
  ASSERT_EQ(::mkfifo("fifo.json", 0644), 0);
  EXPECT_FALSE(ReadTextFile("fifo.json", error));
}

}  // namespace configuration
