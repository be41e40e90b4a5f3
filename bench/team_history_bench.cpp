// The team's service history against a throwaway PostgreSQL 15 cluster of its own (started with
// testing/postgres_cluster.sh, fsync on as a real server has it, removed at the end):
//   1. the cost of a journaled write (Begin + Complete) with the team's columns: median, 90th
//      percentile;
//   2. laptop A pushing N entries (default 10,000) made offline, each with its result;
//   3. laptop B pulling them.
//
//   team_history_bench [N]
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/history_sample.h"
#include "history/origin.h"
#include "history/team_sync.h"
#include "testing/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

bool Run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
  const std::string script = VELMOR_SOURCE_DIR "/testing/postgres_cluster.sh";
  vtest::TempWorkingDir work;
  const std::string state = work.path() + "/cluster.state";
  if (!Run("VELMOR_PG_FSYNC=on bash " + script + " start " + state + " >/dev/null")) {
    std::fprintf(stderr, "cannot start the PostgreSQL cluster\n");
    return 1;
  }
  std::string folder;
  std::getline(std::ifstream(state), folder);
  const std::string admin_info = "host=" + folder + " port=5432 user=velmor dbname=postgres";
  PGconn* admin = PQconnectdb(admin_info.c_str());
  PQclear(PQexec(admin, history::ServerInitSql("", history::kDefaultServerRole).c_str()));
  PQfinish(admin);

  history::SqliteJournal a(work.path() + "/a/history.sqlite",
                           [](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); });
  a.SetOrigin({history::RandomKey(), "ws-a", "Alice"});
  std::vector<double> write_ms;
  for (int i = 0; i < n; ++i) {
    const auto t0 = Clock::now();
    const int64_t id = a.Begin(bench::SampleEntry(1000 + i % 100));
    a.Complete(id, history::Outcome::kWritten, 0, "");
    write_ms.push_back(Ms(Clock::now() - t0));
  }
  std::sort(write_ms.begin(), write_ms.end());
  std::printf("journaled write (Begin + Complete), %d writes: median %.3f ms, 90th %.3f ms\n", n,
              write_ms[write_ms.size() / 2], write_ms[write_ms.size() * 9 / 10]);

  auto t0 = Clock::now();
  history::SyncResult pushed = history::TeamSync(a, admin_info).Sync();
  const double push_ms = Ms(Clock::now() - t0);
  std::printf("push of %lld entries: %.0f ms%s%s\n", static_cast<long long>(pushed.pushed), push_ms,
              pushed.ok ? "" : " FAILED: ", pushed.error.c_str());

  history::SqliteJournal b(work.path() + "/b/history.sqlite", {});
  b.SetOrigin({history::RandomKey(), "ws-b", "Bob"});
  t0 = Clock::now();
  history::SyncResult pulled = history::TeamSync(b, admin_info).Sync();
  const double pull_ms = Ms(Clock::now() - t0);
  std::printf("pull of %lld entries: %.0f ms%s%s\n", static_cast<long long>(pulled.pulled), pull_ms,
              pulled.ok ? "" : " FAILED: ", pulled.error.c_str());

  Run("bash " + script + " stop " + state);
  return pushed.ok && pulled.ok ? 0 : 1;
}
