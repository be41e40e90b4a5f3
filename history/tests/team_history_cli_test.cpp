// The real program's `velmor history sync`, `velmor history server-init` and `velmor history`:
// two laptops (a state folder and a history each) pointed at the same server (the postgres_cluster
// fixture's) see each other's entries after a sync.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "history/origin.h"
#include "history/team_sync.h"
#include "history/tests/postgres_cluster.h"
#include "testing/child_process.h"
#include "testing/temp_dir.h"

namespace history {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct ProgramRun {
  int code = -1;
  std::string out, err;
};

ProgramRun Velmor(const std::vector<std::string>& args, const std::string& config) {
  vtest::ChildSetup setup;
  setup.argv = {VELMOR_BIN};
  setup.argv.insert(setup.argv.end(), args.begin(), args.end());
  setup.env = {"XDG_CONFIG_HOME=" + config, "QT_QPA_PLATFORM=offscreen"};
  setup.dir = config;
  vtest::ChildProcess child(setup);
  ProgramRun r;
  const auto status = child.Wait(60s);
  if (status && status->exited) r.code = status->code;
  r.out = child.out();
  r.err = child.err();
  return r;
}

// One laptop: a config folder (its laptop id, its connection file) and a history with an entry.
struct Laptop {
  explicit Laptop(const std::string& technician) {
    fs::create_directories(config + "/velmor");
    std::string error;
    SqliteJournal journal(history, {});
    journal.SetOrigin({LaptopId(config + "/velmor", error), "ws", technician});
    Entry e;
    e.sensor.serial_number = technician == "Alice" ? 101 : 202;
    e.area = "display";
    journal.Complete(journal.Begin(e), Outcome::kWritten, 0, "");
  }
  vtest::TempWorkingDir dir;
  std::string config = dir.path() + "/config";
  std::string history = dir.path() + "/history.sqlite";
};

TEST(TeamHistoryCommandLine, TwoLaptopsSeeEachOthersEntriesAfterASync) {
  const std::string folder = vtest::PostgresClusterFolder();
  ASSERT_FALSE(folder.empty()) << "no PostgreSQL cluster: run through ctest (postgres_cluster)";
  const std::string schema = "cli" + RandomKey().substr(0, 12);
  PGconn* admin =
      PQconnectdb(("host=" + folder + " port=5432 user=velmor dbname=postgres").c_str());
  ASSERT_EQ(PQstatus(admin), CONNECTION_OK);

  // server-init prints the SQL; it is run as printed (in a schema of the test's own).
  vtest::TempWorkingDir scratch;
  const ProgramRun init = Velmor({"history", "server-init"}, scratch.path());
  ASSERT_EQ(init.code, 0) << init.err;
  std::string sql = init.out;
  for (size_t at; (at = sql.find("velmor_technician")) != std::string::npos;)
    sql.replace(at, 17, schema + "_role");
  sql = "CREATE SCHEMA " + schema + "; SET search_path = " + schema + ";\n" + sql;
  PGresult* r = PQexec(admin, sql.c_str());
  ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQresultErrorMessage(r);
  PQclear(r);

  Laptop a("Alice"), b("Bob");
  const std::string conf = scratch.path() + "/team.conf";
  std::ofstream(conf) << "host=" << folder << " port=5432 dbname=postgres user=velmor\n"
                      << "options='-c search_path=" << schema << "'\n";
  ::chmod(conf.c_str(), 0600);
  for (Laptop* l : {&a, &b, &a}) {
    const ProgramRun sync =
        Velmor({"history", "sync", "--history", l->history, "--team-history", conf}, l->config);
    EXPECT_EQ(sync.code, 0) << sync.err;
    EXPECT_NE(sync.out.find("synced:"), std::string::npos) << sync.out;
  }
  for (Laptop* l : {&a, &b}) {
    const ProgramRun list = Velmor({"history", "--history", l->history}, l->config);
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_NE(list.out.find("Alice on ws"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("Bob on ws"), std::string::npos) << list.out;
  }

  // The connection file in the state folder is the default; a server that is not there is one
  // line and exit status 1.
  std::ofstream(a.config + "/velmor/team-history.conf") << "host=/nonexistent dbname=x\n";
  ::chmod((a.config + "/velmor/team-history.conf").c_str(), 0600);
  const ProgramRun down = Velmor({"history", "sync", "--history", a.history}, a.config);
  EXPECT_EQ(down.code, 1);
  EXPECT_EQ(down.err.rfind("velmor: the team's history server: ", 0), 0u) << down.err;
  EXPECT_EQ(down.err.find('\n'), down.err.size() - 1) << down.err;

  PQclear(
      PQexec(admin, ("DROP SCHEMA " + schema + " CASCADE; DROP ROLE " + schema + "_role").c_str()));
  PQfinish(admin);
}

}  // namespace
}  // namespace history
