// Two or three laptops' histories synced through a real PostgreSQL server (the throwaway cluster
// of the postgres_cluster fixture), each test in a schema of its own with the tables, sequence
// and role exactly as `velmor history server-init` prints them, and connected as a technician's
// login role that has only that role's rights.
#include "history/team_sync.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "history/origin.h"
#include "history/tests/postgres_cluster.h"
#include "testing/temp_dir.h"

namespace history {
namespace {

namespace fs = std::filesystem;

// A connection of the cluster's superuser, for setting up and looking at the server.
class Admin {
 public:
  // Connects as the cluster's superuser through the socket folder; a failed connection is not
  // fatal here, so SetUp can report it through ok() with the folder in the message.
  explicit Admin(const std::string& folder)
      : c_(PQconnectdb(("host=" + folder + " port=5432 user=velmor dbname=postgres").c_str())) {}
  // libpq expects PQfinish even after a failed connect, so the destructor calls it
  // unconditionally.
  ~Admin() { PQfinish(c_); }
  bool ok() const { return PQstatus(c_) == CONNECTION_OK; }
  // The first value of the answer; fails the test on an error.
  std::string One(const std::string& sql) {
    // PQexec accepts several semicolon-separated statements and returns the last one's result,
    // which OnServer relies on when it puts a SET search_path in front.
    PGresult* r = PQexec(c_, sql.c_str());
    std::string value;
    const ExecStatusType s = PQresultStatus(r);
    // Both a command answer and a row answer count as success; any other status records a
    // non-fatal failure and yields an empty string, so the test goes on and TearDown still runs.
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
      ADD_FAILURE() << sql << ": " << PQresultErrorMessage(r);
    } else if (PQntuples(r) > 0) {
      // Only row 0, column 0 is read, as text: a count comes back as "2", and a statement that
      // returns no rows leaves the empty string.
      value = PQgetvalue(r, 0, 0);
    }
    PQclear(r);
    return value;
  }

 private:
  PGconn* c_;
};

// Entries differ only in serial number, so the tests use serials to pick out and order rows on the
// server.
Entry MakeEntry(int32_t serial) {
  Entry e;
  e.sensor.device_type = 5;
  e.sensor.serial_number = serial;
  e.sensor.device_name = "Line 4";
  e.channel = "Service kit";
  e.area = "flow";
  e.before_json = R"({"k":1.0})";
  e.after_json = R"({"k":1.25})";
  return e;
}

// One laptop: its own folder and history, and its origin.
struct Laptop {
  // Messages are discarded, and each laptop gets a fresh random laptop id, so two Laptop objects
  // are always different origins even when their serials match.
  Laptop(const std::string& host, const std::string& technician)
      : journal(dir.path() + "/history.sqlite", [](const std::string&) {}) {
    journal.SetOrigin({RandomKey(), host, technician});
  }
  // The entry stays pending until the test calls Complete with the returned id.
  int64_t Begin(int32_t serial) { return journal.Begin(MakeEntry(serial)); }
  // Runs SQL on the laptop's history file, as another program would.
  void Sql(const std::string& sql) {
    // A second SQLite connection changes columns that the journal's methods do not set directly,
    // such as pushed_revision or global_key.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(journal.path().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
  }
  // Must stay declared before journal: members are built in declaration order, and the journal's
  // path comes from dir.path().
  vtest::TempWorkingDir dir;
  SqliteJournal journal;
};

struct TeamSyncTest : ::testing::Test {
  // Builds the server side from ServerInitSql in a fresh schema, then adds a login role that holds
  // only the technician role's rights, so TeamSync never runs as the superuser. application_name
  // carries the schema so that a test can find this fixture's sessions in pg_stat_activity.
  void SetUp() override {
    ASSERT_FALSE(folder.empty())
        << "no PostgreSQL cluster: run through ctest, whose postgres_cluster fixture starts one "
           "(VELMOR_PG_STATE names its state file)";
    ASSERT_TRUE(admin.ok()) << "cannot reach the cluster at " << folder;
    admin.One(ServerInitSql(schema, role));
    admin.One("CREATE ROLE " + login + " LOGIN IN ROLE " + role);
    conninfo = "host=" + folder + " port=5432 dbname=postgres user=" + login +
               " application_name=" + schema + " options='-c search_path=" + schema + "'";
  }
  // Skips cleanup when the cluster was never reached; CASCADE removes the schema's tables and
  // sequence, and the login role is dropped before the role it belongs to.
  void TearDown() override {
    if (!admin.ok()) return;
    admin.One("DROP SCHEMA IF EXISTS " + schema + " CASCADE");
    admin.One("DROP ROLE IF EXISTS " + login);
    admin.One("DROP ROLE IF EXISTS " + role);
  }
  // A new TeamSync is built for each call from the current conninfo, so a test can switch servers
  // between syncs.
  SyncResult Sync(Laptop& laptop) {
    TeamSync sync(laptop.journal, conninfo);
    return sync.Sync();
  }
  // Unqualified table names in superuser queries resolve to the test's own schema.
  std::string OnServer(const std::string& sql) {
    return admin.One("SET search_path = " + schema + "; " + sql);
  }

  // Initialised in declaration order: folder before admin, and schema before role and login, which
  // are built from it.
  std::string folder = vtest::PostgresClusterFolder();
  Admin admin{folder};
  std::string schema = "t" + RandomKey().substr(0, 12);
  std::string role = schema + "_technician";
  std::string login = schema + "_alice";
  std::string conninfo;
};

// Resetting pushed_revision to 0 after a successful push makes the laptop send both entries again;
// the server's keys and revisions, in sequence order, must stay the same.
TEST_F(TeamSyncTest, AReplayedPushAfterALostAcknowledgementAddsNothing) {
  Laptop a("ws-a", "Alice");
  a.journal.Complete(a.Begin(11), Outcome::kWritten, 0, "");
  a.Begin(12);
  ASSERT_TRUE(Sync(a).ok);
  const std::string before = OnServer(
      "SELECT string_agg(global_key || revision, ',' ORDER BY "
      "sequence) FROM velmor_entries");
  // The server committed, the laptop never heard it: everything is still to be pushed.
  a.Sql("UPDATE entries SET pushed_revision = 0");
  const SyncResult again = Sync(a);
  ASSERT_TRUE(again.ok) << again.error;
  // pushed counts entries sent, not rows added: it is 2 here while the server still holds 2 rows.
  EXPECT_EQ(again.pushed, 2);
  EXPECT_EQ(OnServer("SELECT count(*) FROM velmor_entries"), "2");
  EXPECT_EQ(OnServer("SELECT string_agg(global_key || revision, ',' ORDER BY sequence) FROM "
                     "velmor_entries"),
            before);
  EXPECT_EQ(a.journal.WaitingCount(), 0);
}

TEST_F(TeamSyncTest, EntriesMadeOfflineArriveWithTheirLaterResults) {
  Laptop a("ws-a", "Alice");
  const int64_t first = a.Begin(21);
  const int64_t second = a.Begin(22);
  const std::string reachable = conninfo;
  // A socket folder that does not exist makes the connection fail before anything is sent.
  conninfo = "host=/nonexistent port=5432 dbname=postgres user=" + login;
  const SyncResult offline = Sync(a);
  EXPECT_FALSE(offline.ok);
  EXPECT_NE(offline.error, "");
  EXPECT_EQ(offline.error.find('\n'), std::string::npos) << offline.error;
  EXPECT_EQ(a.journal.WaitingCount(), 2);

  // Completed while offline, entry 21 is sent as refused at revision 2, and entry 22 is sent still
  // pending at revision 1, as the expected string shows.
  a.journal.Complete(first, Outcome::kRefused, 2, "step 2 refused");
  conninfo = reachable;
  SyncResult online = Sync(a);
  ASSERT_TRUE(online.ok) << online.error;
  EXPECT_EQ(OnServer("SELECT string_agg(serial_number || ':' || outcome || ':' || revision || ':' "
                     "|| technician || ':' || origin_host, ',' ORDER BY serial_number) FROM "
                     "velmor_entries"),
            "21:refused:2:Alice:ws-a,22:pending:1:Alice:ws-a");
  a.journal.Complete(second, Outcome::kWritten, 0, "");
  online = Sync(a);
  ASSERT_TRUE(online.ok) << online.error;
  // Only entry 22 changed since the last sync, so exactly one entry is pushed, and it arrives
  // written at revision 2.
  EXPECT_EQ(online.pushed, 1);
  EXPECT_EQ(OnServer("SELECT outcome || revision FROM velmor_entries WHERE serial_number = 22"),
            "written2");
}

TEST_F(TeamSyncTest, APullBringsAnotherLaptopsEntryAndLaterItsResultNeverPushingItBack) {
  Laptop a("ws-a", "Alice");
  Laptop b("ws-b", "Bob");
  const int64_t id = a.Begin(31);
  b.Begin(32);
  ASSERT_TRUE(Sync(a).ok);
  SyncResult pulled = Sync(b);
  ASSERT_TRUE(pulled.ok) << pulled.error;
  EXPECT_EQ(pulled.pulled, 1);
  // Listing serial 31 on B finds A's entry, carrying A's technician, host and laptop id.
  std::vector<Entry> seen = b.journal.List(31, 10);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].outcome, Outcome::kPending);
  EXPECT_EQ(seen[0].technician, "Alice");
  EXPECT_EQ(seen[0].origin_host, "ws-a");
  EXPECT_EQ(seen[0].origin_laptop, a.journal.origin().laptop_id);

  a.journal.Complete(id, Outcome::kWritten, 0, "");
  ASSERT_TRUE(Sync(a).ok);
  pulled = Sync(b);
  ASSERT_TRUE(pulled.ok) << pulled.error;
  // B pushes nothing: the entry it pulled belongs to A and is not sent back.
  EXPECT_EQ(pulled.pushed, 0);
  seen = b.journal.List(31, 10);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].outcome, Outcome::kWritten);
  // A sees B's entry, and the server holds each entry once.
  ASSERT_TRUE(Sync(a).ok);
  EXPECT_EQ(a.journal.List(32, 10).size(), 1u);
  EXPECT_EQ(OnServer("SELECT count(*) FROM velmor_entries"), "2");
  EXPECT_EQ(b.journal.WaitingCount(), 0);
}

TEST_F(TeamSyncTest, OnlyTheOriginChangesAnEntryAndOnlyForward) {
  Laptop a("ws-a", "Alice");
  a.Begin(41);
  ASSERT_TRUE(Sync(a).ok);
  // The server holds one row at this point, so this is the key of A's entry.
  const std::string key = OnServer("SELECT global_key FROM velmor_entries");
  // Another laptop with an entry of the same key (a forged or copied history) changes nothing.
  Laptop b("ws-b", "Bob");
  b.Begin(41);
  // B's copy claims A's key with a later revision; the sync still succeeds, and the server row
  // keeps A's origin and its pending outcome.
  b.Sql("UPDATE entries SET global_key = '" + key + "', revision = 2, outcome = 'written'");
  const SyncResult forged = Sync(b);
  ASSERT_TRUE(forged.ok) << forged.error;
  EXPECT_EQ(OnServer("SELECT origin_host || ':' || outcome FROM velmor_entries"), "ws-a:pending");

  // Through the role's own rights, directly on the server.
  const std::string connect = conninfo;
  PGconn* c = PQconnectdb(connect.c_str());
  ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
  // The statements run in order on one connection as the login role. After the revision 2 update
  // is accepted, setting revision 1 again would go backward and is refused; the earlier revision 1
  // update is refused because it does not move forward.
  const struct {
    const char* sql;
    bool allowed;
  } cases[] = {
      {"UPDATE velmor_entries SET origin_laptop = 'x'", false},
      {"UPDATE velmor_entries SET revision = 1, outcome = 'written'", false},  // not forward
      {"DELETE FROM velmor_entries", false},
      {"TRUNCATE velmor_entries", false},
      {"UPDATE velmor_schema SET version = 9", false},
      {"UPDATE velmor_entries SET revision = 2, outcome = 'written'", true},
      {"UPDATE velmor_entries SET revision = 1, outcome = 'pending'", false},  // back
  };
  for (const auto& t : cases) {
    PGresult* r = PQexec(c, t.sql);
    EXPECT_EQ(PQresultStatus(r) == PGRES_COMMAND_OK, t.allowed)
        << t.sql << ": " << PQresultErrorMessage(r);
    PQclear(r);
  }
  PQfinish(c);
  // After all cases there is one row, still A's, now written.
  EXPECT_EQ(OnServer("SELECT count(*) || ':' || min(origin_laptop) || ':' || min(outcome) FROM "
                     "velmor_entries"),
            "1:" + a.journal.origin().laptop_id + ":written");
}

TEST_F(TeamSyncTest, TheServerEndingTheSessionInTheMiddleOfAPushLosesNothing) {
  Laptop a("ws-a", "Alice");
  // Five pending entries, serials 50 to 54.
  for (int i = 0; i < 5; ++i) a.Begin(50 + i);
  TeamSync sync(a.journal, conninfo);
  // Once three entries have been sent, the superuser ends every backend whose application_name is
  // this test's schema, which cuts the push halfway through.
  sync.after_each_sent = [&](int sent) {
    if (sent == 3)
      admin.One(
          "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" +
          schema + "'");
  };
  const SyncResult cut = sync.Sync();
  EXPECT_FALSE(cut.ok);
  EXPECT_NE(cut.error, "");
  // None of the three entries sent before the cut is kept, and all five remain waiting; the next
  // sync pushes all five, one row for each key.
  EXPECT_EQ(OnServer("SELECT count(*) FROM velmor_entries"), "0");
  EXPECT_EQ(a.journal.WaitingCount(), 5);
  const SyncResult resumed = Sync(a);
  ASSERT_TRUE(resumed.ok) << resumed.error;
  EXPECT_EQ(resumed.pushed, 5);
  EXPECT_EQ(OnServer("SELECT count(DISTINCT global_key) || '/' || count(*) FROM velmor_entries"),
            "5/5");
  EXPECT_EQ(a.journal.WaitingCount(), 0);
  EXPECT_EQ(a.journal.List(std::nullopt, 10).size(), 5u);
}

TEST_F(TeamSyncTest, AServerItCannotUseGivesOneClearLineAndKeepsEverything) {
  Laptop a("ws-a", "Alice");
  a.Begin(61);
  // The cases run in order on the same schema, so the tables are dropped after the version change;
  // each time the sync must fail with the wanted text and keep the one entry waiting.
  const struct {
    const char* name;
    std::string setup;  // as the superuser in the test's schema
    std::string wanted;
  } cases[] = {
      {"newer schema", "UPDATE velmor_schema SET version = 2", "newer version (2)"},
      {"no tables", "DROP TABLE velmor_entries, velmor_schema", "velmor history server-init"},
  };
  for (const auto& t : cases) {
    OnServer(t.setup);
    const SyncResult r = Sync(a);
    EXPECT_FALSE(r.ok) << t.name;
    EXPECT_NE(r.error.find(t.wanted), std::string::npos) << t.name << ": " << r.error;
    EXPECT_EQ(a.journal.WaitingCount(), 1) << t.name;
  }
}

TEST(TeamServerFile, IsReadOnlyWhenItIsTheOwnersAloneAndHoldsNoPassword) {
  vtest::TempWorkingDir dir;
  const struct {
    const char* text;
    fs::perms mode;
    const char* wanted;  // conninfo, or a piece of the error
    bool ok;
  } cases[] = {
      {"# the plant's server\nhost=db.example\n  dbname=plant sslmode=verify-full\n",
       fs::perms::owner_read | fs::perms::owner_write,
       "host=db.example dbname=plant sslmode=verify-full ", true},
      {"host=db.example\n", fs::perms::owner_read | fs::perms::group_read, "chmod 600", false},
      {"host=db.example password=secret\n", fs::perms::owner_read, "password file", false},
      {"host=db.example dbname='unterminated\n", fs::perms::owner_read, "team.conf", false},
  };
  for (const auto& t : cases) {
    const std::string path = dir.path() + "/team.conf";
    // Removed before each write because the previous case may have left the file read-only for its
    // owner, which would block reopening it for writing.
    fs::remove(path);
    std::ofstream(path) << t.text;
    fs::permissions(path, t.mode);
    std::string conninfo, error;
    EXPECT_EQ(ReadTeamServerFile(path, conninfo, error), t.ok) << t.text;
    // In the accepted case the comment line is dropped and each setting is followed by one space,
    // giving the trailing space in the wanted conninfo.
    if (t.ok) {
      EXPECT_EQ(conninfo, t.wanted);
    } else {
      EXPECT_NE(error.find(t.wanted), std::string::npos) << error;
      // The secret is never repeated in a message.
      EXPECT_EQ(error.find("secret"), std::string::npos) << error;
    }
  }
  std::string conninfo, error;
  // A file that does not exist fails with a message about having no team history.
  EXPECT_FALSE(ReadTeamServerFile(dir.path() + "/none.conf", conninfo, error));
  EXPECT_NE(error.find("no team history"), std::string::npos) << error;
}

}  // namespace
}  // namespace history
