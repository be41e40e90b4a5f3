// The service history's costs on a real database in a fresh folder under /tmp (or DIR):
//   1. Begin + Complete of one journaled write (what every write to a sensor adds): median and
//      90th percentile over WRITES writes (default 500);
//   2. a history of 100,000 entries (100 sensors, 1,000 each, plus 10,000 of one sensor):
//      opening it and listing one sensor's newest 1,000 entries, listing 10,000 entries of one
//      sensor, and opening the History dialog itself on it (a connected sensor's entries, and
//      every sensor's), with the query plan that shows the index the list uses.
//
//   history_bench [WRITES] [DIR]
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/history_dlg.h"
#include "bench/bench_measure.h"
#include "bench/history_sample.h"
#include "history/sqlite_journal.h"
#include "resources/history_ids.h"
#include "testing/app_world.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Adds `count` entries of `serial` in one transaction, as the store writes them.
void Fill(const std::string& path, int32_t serial, int count) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO entries (time_utc, device_type, serial_number, device_name,"
                     " firmware_version, main_hardware_version, option_identifier,"
                     " option_software_version, option_hardware_version, channel, area,"
                     " before_json, after_json, outcome, failed_step, detail) VALUES"
                     " ('2026-12-13T04:30:00Z', 5, ?1, 'Compressor 2', 23, 2, 32768, 11, 3,"
                     " 'Service kit', 'flow', ?2, ?3, 'written', 0, '')",
                     -1, &s, nullptr);
  const history::Entry e = bench::SampleEntry(serial);
  for (int i = 0; i < count; ++i) {
    sqlite3_bind_int(s, 1, serial);
    sqlite3_bind_text(s, 2, e.before_json.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 3, e.after_json.c_str(), -1, SQLITE_STATIC);
    sqlite3_step(s);
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// How SQLite runs the History dialog's query of one sensor's newest entries.
void PrintQueryPlan(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db,
                     "EXPLAIN QUERY PLAN SELECT * FROM entries WHERE serial_number = 150"
                     " ORDER BY id DESC LIMIT 1000",
                     -1, &s, nullptr);
  while (sqlite3_step(s) == SQLITE_ROW)
    std::printf("  query plan: %s\n", reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
  sqlite3_finalize(s);
  sqlite3_close(db);
}

// Opening the History dialog on the database: the store opened, the entries listed, the list
// filled and the newest entry shown. Milliseconds, median of `rounds`.
double OpenHistoryDialog(const std::string& path, std::optional<int32_t> serial, int rounds,
                         size_t& shown) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    vtest::AppWorld w;
    const auto t0 = Clock::now();
    history::SqliteJournal journal(path, [](const std::string&) {});
    app::CHistoryDlg dlg(w.toolkit, &journal, serial);
    // The first step runs once the dialog is open; it closes when the steps run out.
    w.Step([&](ui::HeadlessToolkit&) {
      ms.push_back(Ms(Clock::now() - t0));
      shown = static_cast<size_t>(dlg.ItemCount(res::history_window::kEntries));
    });
    dlg.DoModal();
  }
  return bench::Median(ms);
}

}  // namespace

int main(int argc, char** argv) {
  const int writes = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;
  std::string dir;
  if (argc > 2) {
    dir = argv[2];
  } else {
    char tmpl[] = "/tmp/velmor-history-bench-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  const std::string path = dir + "/history.sqlite";
  std::filesystem::remove(path);
  auto report = [](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); };

  {
    history::SqliteJournal journal(path, report);
    journal.Begin(bench::SampleEntry(1));  // creates the file: not part of the figures
    std::vector<double> ms;
    for (int i = 0; i < writes; ++i) {
      const auto t0 = Clock::now();
      const int64_t id = journal.Begin(bench::SampleEntry(1));
      journal.Complete(id, history::Outcome::kWritten, 0, "");
      ms.push_back(Ms(Clock::now() - t0));
    }
    std::printf("journaled write (Begin + Complete, synchronous FULL, WAL), %d writes:\n", writes);
    std::printf("  median %.3f ms, 90th percentile %.3f ms, max %.3f ms\n", bench::Median(ms),
                bench::Percentile(ms, 0.9), bench::Percentile(ms, 1.0));
  }

  for (int32_t serial = 100; serial < 200; ++serial) Fill(path, serial, 1000);
  Fill(path, 42, 10000);
  std::printf("history of %d entries (%s)\n", 100 * 1000 + 10000 + writes + 1, path.c_str());
  {
    const auto t0 = Clock::now();
    history::SqliteJournal journal(path, report);
    const auto list = journal.List(150, 1000);
    std::printf("  open + list one sensor's newest 1,000 entries: %.2f ms (%zu entries)\n",
                Ms(Clock::now() - t0), list.size());
  }
  {
    history::SqliteJournal journal(path, report);
    journal.List(1, 1);  // open outside the figure
    const auto t0 = Clock::now();
    const auto list = journal.List(42, 10000);
    std::printf("  list 10,000 entries of one sensor: %.2f ms (%zu entries)\n",
                Ms(Clock::now() - t0), list.size());
    const auto t1 = Clock::now();
    const auto all = journal.List(std::nullopt, 10000);
    std::printf("  list the newest 10,000 entries of all sensors: %.2f ms (%zu entries)\n",
                Ms(Clock::now() - t1), all.size());
  }
  PrintQueryPlan(path);
  {
    size_t shown = 0;
    const double one = OpenHistoryDialog(path, 150, 5, shown);
    std::printf("  History dialog of a connected sensor (1,000 entries): %.2f ms to open (%zu"
                " entries shown)\n", one, shown);
    const double all = OpenHistoryDialog(path, std::nullopt, 5, shown);
    std::printf("  History dialog without a sensor (every sensor's newest): %.2f ms to open (%zu"
                " entries shown)\n", all, shown);
    std::printf("  target: under 200 ms\n");
  }
  if (argc <= 2) std::filesystem::remove_all(dir);
  return 0;
}
