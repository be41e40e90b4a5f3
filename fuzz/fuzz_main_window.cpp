// The main window in virtual time against the in-process virtual sensor on one channel (service
// kit with each model, HART, Modbus, Bluetooth), with the sensor's replies changed in flight by
// the fuzzer: flipped, cut, lengthened or lost. The session runs the part the input chooses
// (polls; or opens one settings dialog and presses its OK, the write sequence; or clears the
// error code). Whatever comes back, the program must neither crash nor hang.
//
// Input: a byte for the channel, model and option module; a byte for the part (its low three
// bits) and whether the connect is fuzzed too (kFuzzConnect); then the bytes that change the
// replies. One part per input keeps an input short (a whole session is about eight times as
// long), so that a few seconds of fuzzing reach deep into each part.
//
// With kFuzzConnect the input builds the window, connects with its replies changed as well, runs
// the part, disconnects and closes the window. Without it the part runs on a connected session
// kept from an earlier input of the same channel and sensor: building, connecting and closing
// were half the time of an input. A kept session is made exactly as a fresh one (the window
// built, connected with replies unchanged, two minutes waited), and after each part it goes back
// to that moment: the clock and the sensor to their snapshot, the transport's buffers to theirs.
// The window's poll state (the values read last, the trend, the calibrations' averages) goes back
// to the snapshot too. Where anything else may have moved (a dialog left open, a lost link,
// bytes still on the line, another text in the window, a state file written) the session is
// dropped and the next input of its kind builds a fresh one. So an input gives what it gives on a
// fresh session, and a crash file replays alone.
//
// VELMOR_FUZZ_CHECK_KEPT=1 runs every input without kFuzzConnect twice, on a kept session and on
// a fresh one, and aborts when their transcripts, traffic, messages or windows differ.
// VELMOR_FUZZ_STATS=1 prints at exit how often each part kept its session or why it dropped it.
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/sha256.h"
#include "app/velmor_dlg.h"
#include "device/memory_map.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/memory_folder.h"
#include "resources/main_window_ids.h"
#include "resources/password_ids.h"
#include "resources/properties_ids.h"
#include "state/state_files.h"
#include "testing/app_world.h"
#include "testing/virtual_sensors.h"

namespace {

using namespace res::main_window;
namespace props = res::properties;
using ui::HeadlessToolkit;

constexpr char kPassword[] = "fuzz";
constexpr uint64_t kBtAddress = 0x00802512ABCDull;
// In the part byte: build the window and connect for this input, the connect's replies changed.
constexpr uint8_t kFuzzConnect = 0x80;
constexpr int kBluetooth = 4;

// One reply on its way: most go through unchanged, so that a session gets deep.
void Tamper(fuzz::Input& in, std::vector<uint8_t>& reply) {
  if (in.empty() || reply.empty()) return;
  const uint8_t op = in.Byte();
  switch (op % 8) {
    case 4:
      reply[in.Byte() % reply.size()] ^= static_cast<uint8_t>(in.Byte() | 1);
      break;
    case 5:
      reply.resize(in.Byte() % reply.size());
      break;
    case 6: {
      const size_t at = in.Byte() % (reply.size() + 1);
      const std::vector<uint8_t> extra = in.Bytes(1 + in.Byte() % 8);
      reply.insert(reply.begin() + static_cast<long>(at), extra.begin(), extra.end());
      break;
    }
    case 7:
      reply.clear();
      break;
    default:
      break;
  }
}

// The parts of a session between connect and disconnect: On, a while of polling, Off; the
// settings dialogs' buttons, each opening its dialog; Clear.
constexpr int kParts[] = {kOnOff,   kFlowSettings, kAnalogOutput,    kCommSetting,
                          kDisplay, kZeroFlowCal,  kZeroPressureCal, kClear};
static_assert(kFuzzConnect % std::size(kParts) == 0, "the part ignores kFuzzConnect");

// The channel of the setup byte: 0 service kit, 1 HART, 2 Modbus, 4 Bluetooth.
int Channel(uint8_t setup) {
  return setup % 5 == 3 ? 2 : setup % 5;
}

// Setup bytes that build the same session share one kept session: HART ignores the model and
// the option module, Modbus the option module.
int SessionKey(uint8_t setup) {
  const int channel = Channel(setup);
  const int type = channel == 1 ? 0 : (setup >> 3) % 3;
  const int option = channel == 0 || channel == kBluetooth ? (setup >> 5) % 4 : 0;
  return channel * 100 + type * 10 + option;
}

// The window, its world and the virtual sensor of one setup byte; the steps of a session.
struct Session {
  explicit Session(uint8_t setup) : channel(Channel(setup)) {
    w.context.service_password_sha256 = app::Sha256Hex(kPassword);
    const int type = 4 + (setup >> 3) % 3;
    // On the service kit and Bluetooth the option module varies too, for the Comm. setting
    // dialogs.
    sim::SensorConfig config;
    constexpr int kOptions[] = {-1, device::kOptionModbus, device::kOptionMBus,
                                device::kOptionHart};
    config.option_identifier = kOptions[(setup >> 5) % 4];
    switch (setup % 5) {
      case 0:
        sensor = &sensors.ServiceKit(type, 1, config);
        vtest::TempWorkingDir::Write(app::kCommunicationModeIni, {1});
        vtest::TempWorkingDir::Write(app::kCommParameterIni,
                                     vtest::CommParameterBytes({1, 0, 0, 0, 0, 0, 0}));
        break;
      case 1:
        sensor = &sensors.OnHart(sensors.HartLine(1), 5);
        vtest::TempWorkingDir::Write(app::kCommunicationModeIni, {3});
        vtest::TempWorkingDir::Write(app::kCommParameterIni,
                                     vtest::CommParameterBytes({3, 0, 5, 0, 0, 0, 5}));
        break;
      case 2:
      case 3:
        sensor = &sensors.OnModbus(sensors.ModbusLine(1), type, 17);
        Click(kProperties);
        w.Step([](HeadlessToolkit& t) {
          ui::Dialog& p = *t.Topmost();
          p.UserClick(props::kModbus);
          p.UserSelect(props::kPort, 0);
          p.UserSelect(props::kBaudrate, 3);
          p.UserType(props::kSlaveAddress, "17");
          p.UserSelect(props::kParity, 0);
          p.UserSelect(props::kTransmissionMode, 0);
          p.UserClick(ui::kIdOk);
        });
        break;
      case 4:
        sensor = &sensors.Bluetooth(type, kBtAddress, config);
        Click(kProperties);
        w.Step([](HeadlessToolkit& t) {
          ui::Dialog& p = *t.Topmost();
          p.UserClick(props::kBluetooth);
          p.UserClick(props::kSearch);
          p.UserClick(ui::kIdOk);
        });
        break;
    }
  }
  ~Session() {
    // A session cut short may leave the line open: close it while the virtual sensors (declared
    // after the world) still exist.
    transport::ReleaseComPort(w.transport);
    transport::CloseBluetooth(w.transport);
  }

  bool OnMain(HeadlessToolkit& t) { return t.Topmost() == &dlg; }
  void Click(int id) {
    w.Step([this, id](HeadlessToolkit& t) {
      if (OnMain(t) && dlg.IsEnabled(id)) dlg.UserClick(id);
    });
  }
  void Wait(int ms) {
    w.Step([ms](HeadlessToolkit& t) { t.Wait(ms); });
  }
  void TamperWith(fuzz::Input* in) {
    if (in)
      sensor->faults.tamper = [in](std::vector<uint8_t>& reply) { Tamper(*in, reply); };
    else
      sensor->faults.tamper = nullptr;
  }

  void Connect() {
    Click(kConnect);
    Wait(120000);
  }
  void Part(int part) {
    if (part == kOnOff) {
      Click(kOnOff);
      Wait(9000);
      Click(kOnOff);
      // A poll that failed has switched polling off already, and the click above on again: off
      // it goes, as a user ends a session. Left on, it refuses the disconnect, and the session's
      // last wait would poll on for two minutes.
      w.Step([this](HeadlessToolkit& t) {
        if (OnMain(t) && dlg.IsEnabled(kOnOff) && dlg.GetText(kOnOff) == "Off") {
          dlg.UserClick(kOnOff);
        }
      });
    } else if (part == kClear) {
      Click(kClear);
    } else {
      Click(part);
      // The steps below run inside the dialog the click opened (if it did).
      w.Step([](HeadlessToolkit& t) {
        ui::Dialog* top = t.Topmost();
        if (top && top->resource_id() == res::password::kDialogId) {
          top->UserType(res::password::kPassword, kPassword);
          top->UserClick(ui::kIdOk);
        }
      });
      Wait(3000);
      w.Step([this](HeadlessToolkit& t) {
        if (!OnMain(t) && t.Topmost()->IsEnabled(ui::kIdOk)) t.Topmost()->UserClick(ui::kIdOk);
      });
      Wait(30000);
      for (int i = 0; i < 4; ++i) {
        w.Step([this](HeadlessToolkit& t) {
          if (!OnMain(t)) t.Topmost()->UserClick(ui::kIdCancel);
        });
      }
      for (int i = 0; i < 2; ++i) {
        w.Step([this](HeadlessToolkit& t) {
          if (!OnMain(t)) t.Topmost()->EndDialog(ui::kIdCancel);
        });
      }
    }
  }
  void Disconnect() {
    Click(kConnect);
    Wait(120000);
  }

  vtest::AppWorld w{fuzz::MemoryFolder()};
  vtest::VirtualSensors sensors{w};
  app::CVelmorDlg dlg{w.context};
  sim::SimSensor* sensor = nullptr;
  const int channel;
};

// Where the fuzzer runs; a session's steps run in the session's own folder.
// Never destroyed: the kept sessions come back here when they are destroyed at exit, after
// every static made later than they were.
const std::string& HomeFolder() {
  static const std::string* const home = new std::string(std::filesystem::current_path());
  return *home;
}
void ChangeFolder(const std::string& folder) {
  if (::chdir(folder.c_str()) != 0) std::abort();
}

// Every regular file of the working directory, by name.
std::map<std::string, std::vector<uint8_t>> FolderFiles() {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename();
    files[name] = entry.is_regular_file() ? vtest::TempWorkingDir::Read(name)
                                          : std::vector<uint8_t>{0xFF, 0xFE};
  }
  return files;
}

// A part's outcome, for VELMOR_FUZZ_CHECK_KEPT.
struct Outcome {
  std::string transcript;
  std::vector<std::string> traffic;
  std::vector<std::string> messages;
  std::string window;
  bool operator==(const Outcome& o) const {
    return transcript == o.transcript && traffic == o.traffic && messages == o.messages &&
           window == o.window;
  }
};

std::string WindowDump(HeadlessToolkit& t) {
  std::ostringstream out;
  t.Dump(out);
  return out.str();
}

// What the transport knows of the channel and the sensor's address. Not the Bluetooth socket's
// number: a link lost within a part is connected again to the same sensor and channel under the
// next number the stack hands out, and the program holds the number only to use it.
std::vector<int64_t> LineOf(const transport::TransportState& ts) {
  std::vector<int64_t> line{static_cast<int64_t>(ts.mode),
                            ts.socket != platform::kInvalidBtSocket,
                            ts.socket == ts.bluetooth_link.socket,
                            ts.hart_preambles,
                            ts.modbus_slave,
                            ts.service_line,
                            ts.port_a,
                            ts.port_b,
                            ts.port_selector,
                            ts.line2_speed,
                            static_cast<int64_t>(ts.bluetooth_link.address),
                            ts.bluetooth_link.channel,
                            ts.bluetooth_link.socket != platform::kInvalidBtSocket,
                            ts.line_override,
                            ts.port != nullptr};
  line.insert(line.end(), std::begin(ts.hart_address), std::end(ts.hart_address));
  return line;
}

// What the last exchange left in the transport: the request kept for repeats, the reply buffer.
void RestoreExchange(transport::TransportState& to, const transport::TransportState& from);
transport::TransportState ExchangeOf(const transport::TransportState& ts) {
  transport::TransportState e;
  RestoreExchange(e, ts);
  return e;
}
void RestoreExchange(transport::TransportState& to, const transport::TransportState& from) {
  to.modbus_0x46_armed = from.modbus_0x46_armed;
  to.modbus_probe_window_ms = from.modbus_probe_window_ms;
  to.exchange_busy = from.exchange_busy;
  std::memcpy(to.last_request, from.last_request, sizeof to.last_request);
  to.last_request_len = from.last_request_len;
  std::memcpy(to.last_modbus_frame, from.last_modbus_frame, sizeof to.last_modbus_frame);
  to.last_modbus_frame_len = from.last_modbus_frame_len;
  std::memcpy(to.receive_buffer, from.receive_buffer, sizeof to.receive_buffer);
  to.woke_readable = from.woke_readable;
  to.input_hung_up = from.input_hung_up;
}

// The main window's controls as the window dump shows them, compared field by field: a dump of
// every input was a tenth of the fuzzing time.
struct WindowView {
  std::string caption;
  std::vector<ui::ControlState> controls;
};
WindowView ViewOf(const ui::Dialog& window) {
  WindowView view{window.Caption(), {}};
  for (const ui::ControlState* c : window.model().All()) view.controls.push_back(*c);
  return view;
}
bool Shows(const ui::Dialog& window, const WindowView& view) {
  if (window.Caption() != view.caption) return false;
  const std::vector<const ui::ControlState*> now = window.model().All();
  if (now.size() != view.controls.size()) return false;
  for (size_t i = 0; i < now.size(); ++i) {
    const ui::ControlState& a = *now[i];
    const ui::ControlState& b = view.controls[i];
    if (a.layout != b.layout || a.text != b.text || a.enabled != b.enabled ||
        a.visible != b.visible || a.checked != b.checked || a.items != b.items ||
        a.selection != b.selection || a.range_lo != b.range_lo || a.range_hi != b.range_hi ||
        a.step != b.step || a.pos != b.pos)
      return false;
  }
  return true;
}

// A file of the working directory as the directory lists it; the contents are read only when
// these differ from the snapshot's.
struct FileStamp {
  uintmax_t size;
  std::filesystem::file_time_type written;
  bool operator==(const FileStamp&) const = default;
};
std::map<std::string, FileStamp> FolderStamps() {
  std::map<std::string, FileStamp> stamps;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    stamps[entry.path().filename()] = entry.is_regular_file()
                                          ? FileStamp{entry.file_size(), entry.last_write_time()}
                                          : FileStamp{UINTMAX_MAX, {}};
  }
  return stamps;
}

// What a part did to a kept session.
enum class Verdict {
  kKept,           // back to the snapshot
  kStepsLeft,      // the steps did not run to their end
  kNotSettled,     // a dialog open, polling on, the link lost or bytes on their way
  kWindowChanged,  // another text or state in the window
  kFilesChanged,   // a state file written
  kLineMoved,      // the sensor's type, units or address, or the channel, changed
  kCount
};
constexpr const char* kVerdictNames[] = {"kept",   "steps left",    "not settled",
                                         "window", "files changed", "line moved"};
static_assert(std::size(kVerdictNames) == static_cast<size_t>(Verdict::kCount));

// VELMOR_FUZZ_STATS=1: at exit, how often each part kept its session or why it dropped it, and
// how many inputs built their own window.
struct Stats {
  std::map<int, std::array<uint64_t, static_cast<size_t>(Verdict::kCount)>> by_part;
  uint64_t own_window = 0;
  uint64_t sessions_built = 0;
};
Stats* stats = nullptr;
void PrintStats() {
  std::cerr << "fuzz_main_window: " << stats->own_window << " inputs built their window, "
            << stats->sessions_built << " kept sessions built\n";
  for (const auto& [part, counts] : stats->by_part) {
    std::cerr << "  part " << part << ":";
    for (size_t v = 0; v < counts.size(); ++v)
      if (counts[v]) std::cerr << " " << kVerdictNames[v] << " " << counts[v];
    std::cerr << "\n";
  }
}

// A connected session built as an input with kFuzzConnect builds it, but with the connect's
// replies unchanged, and its state at the moment the part begins.
class KeptSession {
 public:
  explicit KeptSession(uint8_t setup) {
    ChangeFolder(HomeFolder());
    session_ = std::make_unique<Session>(setup);
    Session& s = *session_;
    folder_ = s.w.dir.path();
    s.Connect();
    s.w.toolkit.OpenModal(s.dlg);
    usable_ = s.w.toolkit.RunSteps() && Settled();
    if (usable_) TakeSnapshot();
    ChangeFolder(HomeFolder());
  }
  ~KeptSession() {
    ChangeFolder(folder_);
    session_->w.toolkit.Quit();
    session_->w.toolkit.FinishModal(session_->dlg);
    session_.reset();
    ChangeFolder(HomeFolder());
  }
  KeptSession(const KeptSession&) = delete;
  KeptSession& operator=(const KeptSession&) = delete;

  // Runs the part with the replies changed by `in`; anything but kKept drops the session.
  Verdict RunPart(int part, fuzz::Input& in, Outcome* outcome) {
    Session& s = *session_;
    ChangeFolder(folder_);
    s.w.transcript.str("");
    s.w.toolkit.ClearMessages();
    const uint64_t first_line = s.dlg.traffic_log().appended();
    s.TamperWith(&in);
    s.Part(part);
    const bool steps_done = s.w.toolkit.RunSteps();
    s.TamperWith(nullptr);
    if (outcome) {
      const auto& log = s.dlg.traffic_log();
      outcome->transcript = s.w.transcript.str();
      for (size_t i = log.IndexOfNumber(first_line); i < log.size(); ++i)
        outcome->traffic.push_back(log.at(i));
      outcome->messages = s.w.toolkit.MessageTexts();
      outcome->window = WindowDump(s.w.toolkit);
    }
    // What the poll and the calibrations keep in the window (the last values, the trend, the
    // calibrations' running averages) goes back with the rest.
    const Verdict verdict = !usable_                 ? Verdict::kNotSettled
                            : !steps_done            ? Verdict::kStepsLeft
                            : !Settled()             ? Verdict::kNotSettled
                            : !Shows(s.dlg, window_) ? Verdict::kWindowChanged
                            : !SameFiles()           ? Verdict::kFilesChanged
                            : !Restore()             ? Verdict::kLineMoved
                                                     : Verdict::kKept;
    ChangeFolder(HomeFolder());
    return verdict;
  }

 private:
  // Connected, idle, nothing open but the window, nothing on its way on the line.
  bool Settled() {
    Session& s = *session_;
    HeadlessToolkit& t = s.w.toolkit;
    const transport::TransportState& ts = s.w.transport.state;
    if (t.Stack().size() != 1 || t.Topmost() != &s.dlg || !t.Modeless().empty()) return false;
    if (!s.dlg.connected() || s.dlg.polling() || s.dlg.poll_in_progress()) return false;
    if (s.w.transport.abandoned || ts.exchange_busy) return false;
    if (s.channel == kBluetooth) return s.w.bluetooth.quiet(ts.bluetooth_link.socket);
    return ts.port != nullptr && s.sensors.Com(1).quiet();
  }

  void TakeSnapshot() {
    Session& s = *session_;
    const transport::TransportState& ts = s.w.transport.state;
    clock_ms_ = s.w.clock.Now();
    sensor_ = sim::TakeSnapshot(*s.sensor);
    window_ = ViewOf(s.dlg);
    files_ = FolderFiles();
    stamps_ = FolderStamps();
    device_type_ = s.w.device.device_type;
    units_ = s.w.device.units;
    structured_ = s.w.device.structured;
    code_page_ = s.w.device.code_page;
    line_ = LineOf(ts);
    exchange_ = ExchangeOf(ts);
    poll_state_.emplace(s.dlg.SavePollState());
  }

  // The working directory holds what it held at the snapshot. A file written again with the same
  // bytes keeps the session (and its new stamp saves the next reads).
  bool SameFiles() {
    std::map<std::string, FileStamp> now = FolderStamps();
    if (now == stamps_) return true;
    if (FolderFiles() != files_) return false;
    stamps_ = std::move(now);
    return true;
  }

  // Back to the snapshot; false when what identifies the sensor and the channel has moved. The
  // buffers of the last exchange go back as they were.
  bool Restore() {
    Session& s = *session_;
    transport::TransportState& ts = s.w.transport.state;
    const device::DeviceContext& d = s.w.device;
    if (d.device_type != device_type_ || std::memcmp(&d.units, &units_, sizeof units_) != 0 ||
        d.structured.unit_address != structured_.unit_address || d.code_page != code_page_ ||
        LineOf(ts) != line_) {
      return false;
    }
    s.w.device.structured = structured_;
    s.dlg.RestorePollState(*poll_state_);
    RestoreExchange(ts, exchange_);
    s.w.toolkit.SetClock([&] { s.w.clock.Set(clock_ms_); });
    sim::RestoreSnapshot(*s.sensor, sensor_);
    // The records of the fakes would grow with every input.
    if (s.channel == kBluetooth)
      s.w.bluetooth.ClearRecords();
    else
      s.sensors.Com(1).ClearRecords();
    return true;
  }

  std::unique_ptr<Session> session_;
  std::string folder_;
  bool usable_ = false;
  uint64_t clock_ms_ = 0;
  sim::SensorSnapshot sensor_;
  WindowView window_;
  std::map<std::string, std::vector<uint8_t>> files_;
  std::map<std::string, FileStamp> stamps_;
  int device_type_ = 0;
  device::UnitSelection units_;
  device::StructuredContext structured_;
  std::string code_page_;
  std::vector<int64_t> line_;
  transport::TransportState exchange_;
  std::optional<app::CVelmorDlg::PollState> poll_state_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool check_kept = std::getenv("VELMOR_FUZZ_CHECK_KEPT") != nullptr;
  // For looking into a finding: VELMOR_FUZZ_TRANSCRIPT=1 build-fuzz/fuzz/fuzz_main_window FILE
  static const bool transcript = std::getenv("VELMOR_FUZZ_TRANSCRIPT") != nullptr;
  static std::map<int, std::unique_ptr<KeptSession>> kept;
  HomeFolder();
  if (!stats && std::getenv("VELMOR_FUZZ_STATS")) {
    stats = new Stats;  // read at exit, after the statics
    std::atexit(PrintStats);
  }
  fuzz::Input in(data, size);
  const uint8_t setup = in.Byte();
  const uint8_t part_byte = in.Byte();
  const int part = kParts[part_byte % std::size(kParts)];

  if (part_byte & kFuzzConnect && !check_kept) {
    if (stats) ++stats->own_window;
    Session s(setup);
    s.TamperWith(&in);
    s.Connect();
    s.Part(part);
    s.Disconnect();
    s.w.Step([](HeadlessToolkit& t) { t.Quit(); });
    s.dlg.DoModal();
    if (transcript) std::cerr << s.w.transcript.str();
    return 0;
  }

  std::unique_ptr<KeptSession>& session = kept[SessionKey(setup)];
  if (!session) {
    session = std::make_unique<KeptSession>(setup);
    if (stats) ++stats->sessions_built;
  }
  Outcome on_kept;
  fuzz::Input kept_in = in;
  const Verdict verdict =
      session->RunPart(part, kept_in, check_kept || transcript ? &on_kept : nullptr);
  if (stats) ++stats->by_part[part][static_cast<size_t>(verdict)];
  if (verdict != Verdict::kKept) session.reset();
  if (transcript) std::cerr << on_kept.transcript;
  if (check_kept) {
    KeptSession fresh(setup);
    Outcome on_fresh;
    (void)fresh.RunPart(part, in, &on_fresh);
    if (!(on_kept == on_fresh)) {
      std::cerr << "kept session:\n"
                << on_kept.transcript << on_kept.window << "fresh session:\n"
                << on_fresh.transcript << on_fresh.window;
      for (size_t i = 0; i < std::max(on_kept.traffic.size(), on_fresh.traffic.size()); ++i) {
        const std::string a = i < on_kept.traffic.size() ? on_kept.traffic[i] : "-";
        const std::string b = i < on_fresh.traffic.size() ? on_fresh.traffic[i] : "-";
        if (a != b) std::cerr << "traffic " << i << ":\n  kept  " << a << "\n  fresh " << b << "\n";
      }
      std::abort();
    }
  }
  return 0;
}
