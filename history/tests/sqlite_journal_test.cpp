// The local history store on real files in a fresh folder: round trip, entries left pending, and
// the databases that cannot be used (damaged, locked, unwritable, newer).
#include "history/sqlite_journal.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "history/entry_text.h"
#include "testing/temp_dir.h"

namespace history {
namespace {

namespace fs = std::filesystem;

// 2026-12-13T04:30:00Z
constexpr int64_t kStartMs = 1797136200000;

// Every identity field gets a distinct non-zero value so the round trip can tell the columns
// apart. Only the serial and the area vary between entries.
Entry MakeEntry(int32_t serial, const std::string& area) {
  Entry e;
  e.sensor.device_type = 5;
  e.sensor.serial_number = serial;
  e.sensor.device_name = "Line 4";
  e.sensor.firmware_version = 23;
  e.sensor.main_hardware_version = 2;
  e.sensor.option_identifier = 0x8001;
  e.sensor.option_software_version = 11;
  e.sensor.option_hardware_version = 3;
  e.channel = "Service kit";
  e.area = area;
  e.before_json = R"({"insertion_depth_mm":60.0})";
  e.after_json = R"({"insertion_depth_mm":80.5})";
  return e;
}

// The journal's file lies two folders below the temporary folder, and those folders do not exist
// yet, so the tests see what a first use creates. Every report lands in `messages`, and `now_ms`
// is the clock the journal reads, so time stamps and moved-aside names are fixed.
struct JournalTest : ::testing::Test {
  vtest::TempWorkingDir dir;
  std::string path = dir.path() + "/data/velmor/history.sqlite";
  std::vector<std::string> messages;
  int64_t now_ms = kStartMs;

  // An empty `at` means the fixture's own path. Each call makes a new journal object on the file,
  // as a new run of the program would.
  std::unique_ptr<SqliteJournal> Open(const std::string& at = "") {
    return std::make_unique<SqliteJournal>(
        at.empty() ? path : at, [this](const std::string& m) { messages.push_back(m); },
        [this] { return now_ms; });
  }
  // Lists the names in the file's folder that start with `prefix` (rfind at position 0 tests only
  // the start). They are sorted so the result does not depend on directory order.
  static std::vector<std::string> Siblings(const std::string& file, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(fs::path(file).parent_path())) {
      std::string name = e.path().filename();
      if (name.rfind(prefix, 0) == 0) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Completing before the reset and then reading through a new object shows that every field and the
// result reached the file, not only the object's memory.
TEST_F(JournalTest, AnEntryComesBackWithEveryFieldAndItsResult) {
  auto j = Open();
  Entry in = MakeEntry(123456, "insertion_depth");
  const int64_t id = j->Begin(in);
  ASSERT_GT(id, 0);
  EXPECT_TRUE(fs::exists(path));  // created with its folder on first use
  j->Complete(id, Outcome::kRefused, 2, "the sensor refused the depth");
  j.reset();

  auto again = Open();
  std::vector<Entry> list = again->List(123456, 10);
  ASSERT_EQ(list.size(), 1u);
  const Entry& e = list[0];
  EXPECT_EQ(e.id, id);
  // The stamp is now_ms, here kStartMs, formatted as UTC to the second.
  EXPECT_EQ(e.time_utc, "2026-12-13T04:30:00Z");
  EXPECT_EQ(e.sensor.device_type, 5);
  EXPECT_EQ(e.sensor.serial_number, 123456);
  EXPECT_EQ(e.sensor.device_name, "Line 4");
  EXPECT_EQ(e.sensor.firmware_version, 23);
  EXPECT_EQ(e.sensor.main_hardware_version, 2);
  EXPECT_EQ(e.sensor.option_identifier, 0x8001);
  EXPECT_EQ(e.sensor.option_software_version, 11);
  EXPECT_EQ(e.sensor.option_hardware_version, 3);
  EXPECT_EQ(e.channel, "Service kit");
  EXPECT_EQ(e.area, "insertion_depth");
  EXPECT_EQ(e.before_json, in.before_json);
  EXPECT_EQ(e.after_json, in.after_json);
  EXPECT_EQ(e.outcome, Outcome::kRefused);
  EXPECT_EQ(e.failed_step, 2);
  EXPECT_EQ(e.detail, "the sensor refused the depth");
  EXPECT_EQ(ResultText(e), "refused at step 2");
  EXPECT_TRUE(messages.empty());
}

// A run that only reads (the service report, the History window) leaves no database behind.
TEST_F(JournalTest, ListingBeforeTheFirstWriteCreatesNothing) {
  // A read-write journal that has only listed must not have made even the data folder. The first
  // Begin then creates it, and the entry is listed.
  auto journal = Open();
  EXPECT_TRUE(journal->List(std::nullopt, 10).empty());
  EXPECT_FALSE(fs::exists(fs::path(path).parent_path()));
  EXPECT_TRUE(messages.empty());
  ASSERT_NE(journal->Begin(MakeEntry(12345678, "Display")), 0);
  EXPECT_EQ(journal->List(std::nullopt, 10).size(), 1u);
}

TEST_F(JournalTest, ListsOneSensorNewestFirstUpToTheLimit) {
  auto j = Open();
  // i = 0..4 gives serials 8, 7, 8, 7, 8, one minute apart, so serial 8 holds area0, area2 and
  // area4.
  for (int i = 0; i < 5; ++i) {
    now_ms = kStartMs + i * 60000;
    j->Complete(j->Begin(MakeEntry(i % 2 ? 7 : 8, "area" + std::to_string(i))), Outcome::kWritten,
                0, "");
  }
  std::vector<std::string> areas;
  for (const Entry& e : j->List(8, 10)) areas.push_back(e.area);
  EXPECT_EQ(areas, (std::vector<std::string>{"area4", "area2", "area0"}));
  areas.clear();
  for (const Entry& e : j->List(std::nullopt, 2)) areas.push_back(e.area);
  EXPECT_EQ(areas, (std::vector<std::string>{"area4", "area3"}));
  // Set back, the host's clock does not reorder what happened.
  now_ms = kStartMs - 3600000;
  // This entry's stamp is an hour before all the others, yet List(8, 1) returns it: newest means
  // last begun, not latest stamp.
  j->Begin(MakeEntry(8, "later"));
  EXPECT_EQ(j->List(8, 1).at(0).area, "later");
}

// Text from a sensor or a user goes in as a bound value: quotes and SQL are only text.
TEST_F(JournalTest, QuotesAndSqlInTextsAreKeptAsText) {
  auto j = Open();
  // The area would close a string and drop the table if it were pasted into the statement, and the
  // device name mixes both kinds of quote.
  Entry e = MakeEntry(1, "x'); DROP TABLE entries; --");
  e.sensor.device_name = "O'Brien \"pump\"";
  j->Begin(e);
  auto list = j->List(1, 5);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].area, e.area);
  EXPECT_EQ(list[0].sensor.device_name, e.sensor.device_name);
}

TEST_F(JournalTest, AnEntryLeftPendingReadsResultUnknown) {
  {
    auto j = Open();
    // Begin without Complete; the journal is destroyed when the block ends.
    ASSERT_GT(j->Begin(MakeEntry(5, "zero_flow")), 0);
    // The program ends here, as a crash would end it.
  }
  auto j = Open();
  auto list = j->List(5, 10);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].outcome, Outcome::kPending);
  EXPECT_EQ(ResultText(list[0]), "result unknown");
}

TEST_F(JournalTest, TheDatabaseIsInWalModeWithItsSchemaVersion) {
  Open()->Begin(MakeEntry(5, "a"));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // Reads the first column of the first row of one statement as text.
  auto one = [&](const char* sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    sqlite3_step(s);
    std::string v = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    return v;
  };
  EXPECT_EQ(one("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(one("PRAGMA user_version"), std::to_string(SqliteJournal::kSchemaVersion));
  sqlite3_close(db);
}

TEST_F(JournalTest, AFileThatIsNoDatabaseIsMovedAsideWithOneMessage) {
  fs::create_directories(fs::path(path).parent_path());
  // 8192 bytes of one repeated character, so SQLite finds a file that is not a database.
  const std::string garbage(8192, 'x');
  std::ofstream(path, std::ios::binary) << garbage;
  auto j = Open();
  EXPECT_EQ(j->Begin(MakeEntry(5, "a")), 0);
  // The second Begin and the Complete meet an unavailable journal and must not report again, which
  // the single message confirms.
  EXPECT_EQ(j->Begin(MakeEntry(5, "b")), 0);
  j->Complete(1, Outcome::kWritten, 0, "");
  EXPECT_TRUE(j->List(5, 10).empty());
  EXPECT_FALSE(j->available());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("damaged"), std::string::npos);
  EXPECT_NE(messages[0].find("goes on without a service history"), std::string::npos);
  // Moved, not deleted: every byte is still there under the new name, which the message gives.
  EXPECT_FALSE(fs::exists(path));
  // The suffix is now_ms, here kStartMs, in compact UTC form.
  const std::string aside = path + ".damaged-20261213T043000Z";
  EXPECT_EQ(j->moved_aside_to(), aside);
  EXPECT_NE(messages[0].find(aside), std::string::npos);
  auto bytes = vtest::TempWorkingDir::Read(aside);
  EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == garbage);
  // The next run starts a new history.
  EXPECT_GT(Open()->Begin(MakeEntry(5, "c")), 0);
}

TEST_F(JournalTest, DamagedPagesFoundWhileListingMoveTheFileAside) {
  {
    auto j = Open();
    // 200 entries with a 200-character area fill many pages, so the spoiled range lands on table
    // data.
    for (int i = 0; i < 200; ++i) j->Begin(MakeEntry(5, std::string(200, 'a')));
  }
  // Fold the log into the file, then spoil every page after the first.
  {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // Without the TRUNCATE checkpoint the entries could still sit in the write-ahead log, and the
    // damage written below would miss them.
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    // Writing from offset 4096 spares the first page, which holds the header, so the file still
    // opens and the damage shows only when its pages are read.
    f.seekp(4096);
    const std::string junk(4096 * 8, '\xA5');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  auto j = Open();
  // List must notice the damage, report it once and move the file aside, returning no rows.
  EXPECT_TRUE(j->List(5, 1000).empty());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("damaged"), std::string::npos);
  EXPECT_FALSE(fs::exists(path));
  // At least one copy is required, not an exact name, so the check does not depend on the suffix.
  EXPECT_EQ(Siblings(path, "history.sqlite.damaged-").size() >= 1, true);
}

TEST_F(JournalTest, ADatabaseLockedByAnotherProgramGivesOneMessageWithinAboutASecond) {
  Open()->Begin(MakeEntry(5, "first"));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock on another connection and holds it until the ROLLBACK
  // below.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  auto j = Open();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(j->Begin(MakeEntry(5, "second")), 0);
  EXPECT_EQ(j->Begin(MakeEntry(5, "third")), 0);  // unavailable now: no second wait
  const auto waited = std::chrono::steady_clock::now() - start;
  // The first Begin may wait up to the busy timeout. Three timeouts leave room for that single
  // wait but not for a wait per call.
  EXPECT_LT(waited, std::chrono::milliseconds(3 * SqliteJournal::kBusyTimeoutMs));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("locked"), std::string::npos);
  // Nothing is moved aside for a lock.
  EXPECT_TRUE(fs::exists(path));
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // Once the lock is released, a new journal opens the same file and finds the first entry intact.
  EXPECT_EQ(Open()->List(5, 10).size(), 1u);
}

TEST_F(JournalTest, AFolderThatCannotBeMadeGivesOneMessage) {
  // A file where the folder should be: no one, root included, can create the folder.
  std::ofstream(dir.path() + "/data") << "a file";
  auto j = Open();
  EXPECT_EQ(j->Begin(MakeEntry(5, "a")), 0);
  EXPECT_TRUE(j->List(5, 1).empty());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("may not be written"), std::string::npos);
}

TEST_F(JournalTest, AFolderWithoutWritePermissionGivesOneMessage) {
  // Root could still write into the folder, so the test could not fail in the way it means to.
  if (geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  fs::create_directories(fs::path(path).parent_path());
  // Read and search only, so the folder can be entered but nothing can be created in it.
  fs::permissions(fs::path(path).parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
  auto j = Open();
  EXPECT_EQ(j->Begin(MakeEntry(5, "a")), 0);
  EXPECT_EQ(messages.size(), 1u);
  // Full permission is given back at the end. The checks above are EXPECTs, which do not return
  // early, so this line is reached even when they fail.
  fs::permissions(fs::path(path).parent_path(), fs::perms::owner_all);
}

TEST_F(JournalTest, AHistoryOfANewerVersionIsLeftAlone) {
  Open()->Begin(MakeEntry(5, "a"));
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  // 99 is above kSchemaVersion, so the file reads as made by a newer version.
  sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  auto j = Open();
  EXPECT_EQ(j->Begin(MakeEntry(5, "b")), 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("newer version"), std::string::npos);
  // A newer history is neither moved aside nor changed; the journal only declines to use it.
  EXPECT_TRUE(fs::exists(path));
  EXPECT_TRUE(j->moved_aside_to().empty());
}

// A history as the previous version writes it (schema version 1), its last entries still in the
// write-ahead log of a connection that stays open.
constexpr const char* kVersion1History =
    "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
    "CREATE TABLE entries (id INTEGER PRIMARY KEY, time_utc TEXT NOT NULL,"
    " device_type INTEGER NOT NULL, serial_number INTEGER NOT NULL, device_name TEXT NOT NULL,"
    " firmware_version INTEGER NOT NULL, main_hardware_version INTEGER NOT NULL,"
    " option_identifier INTEGER NOT NULL, option_software_version INTEGER NOT NULL,"
    " option_hardware_version INTEGER NOT NULL, channel TEXT NOT NULL, area TEXT NOT NULL,"
    " before_json TEXT NOT NULL, after_json TEXT NOT NULL, outcome TEXT NOT NULL,"
    " failed_step INTEGER NOT NULL DEFAULT 0, detail TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX entries_by_sensor ON entries (serial_number, id);"
    "PRAGMA user_version = 1;"
    "INSERT INTO entries VALUES (1, '2026-01-02T03:04:05Z', 4, 111, 'A', 20, 1, 0, 0, 0,"
    " 'Service kit', 'flow', '{\"k\":1}', '{\"k\":2}', 'written', 0, '');"
    "INSERT INTO entries VALUES (2, '2026-01-02T03:05:00Z', 5, 222, 'B', 21, 1, 0, 0, 0,"
    " 'Modbus', 'bus', '{}', '{\"a\":1}', 'pending', 0, '');";

TEST_F(JournalTest, AHistoryOfThePreviousVersionIsUpgradedInPlaceWithACopyKeptBesideIt) {
  fs::create_directories(fs::path(path).parent_path());
  sqlite3* old = nullptr;
  // `old` stays open until after the upgrade, with autocheckpoint off, so the two inserted rows
  // live only in its write-ahead log and the upgrade must read them from there.
  ASSERT_EQ(sqlite3_open(path.c_str(), &old), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(old, kVersion1History, nullptr, nullptr, nullptr), SQLITE_OK);

  // Listing reads it as it is and upgrades nothing.
  {
    // No clock is given, so the host's default is used; listing needs none.
    SqliteJournal reader(
        path, [this](const std::string& m) { messages.push_back(m); }, {},
        SqliteJournal::Access::kListOnly);
    const std::vector<Entry> listed = reader.List(std::nullopt, 10);
    ASSERT_EQ(listed.size(), 2u);
    // Newest first: entry 2 is pending and reads as revision 1, and entry 1 is written and reads
    // as revision 2, so the revision follows the outcome.
    EXPECT_EQ(listed[0].revision, 1);
    EXPECT_EQ(listed[1].revision, 2);
  }

  auto j = Open();
  // The origin is set before the first use so that the upgrade gives the two earlier entries this
  // laptop and host.
  j->SetOrigin({"0123456789abcdef0123456789abcdef", "ws-17", "Alice"});
  const int64_t id = j->Begin(MakeEntry(333, "display"));
  ASSERT_GT(id, 0);
  EXPECT_TRUE(messages.empty()) << messages[0];
  sqlite3_close(old);
  const std::vector<Entry> all = j->List(std::nullopt, 10);
  ASSERT_EQ(all.size(), 3u);
  // Expected rows, newest first: the new entry, then the two upgraded ones. Those keep their
  // outcomes, get revisions from them, and have no technician.
  const struct {
    int32_t serial;
    const char* area;
    Outcome outcome;
    int revision;
    const char* technician;
  } wanted[] = {
      {333, "display", Outcome::kPending, 1, "Alice"},
      {222, "bus", Outcome::kPending, 1, ""},  // made before technicians were named
      {111, "flow", Outcome::kWritten, 2, ""},
  };
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].sensor.serial_number, wanted[i].serial);
    EXPECT_EQ(all[i].area, wanted[i].area);
    EXPECT_EQ(all[i].outcome, wanted[i].outcome);
    EXPECT_EQ(all[i].revision, wanted[i].revision);
    EXPECT_EQ(all[i].technician, wanted[i].technician);
    EXPECT_EQ(all[i].origin_laptop, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(all[i].origin_host, "ws-17");
    // Each entry, upgraded or new, gets a 32-character lowercase hex key that differs from its
    // neighbours.
    EXPECT_EQ(all[i].global_key.size(), 32u);
    EXPECT_EQ(all[i].global_key.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
  EXPECT_NE(all[0].global_key, all[1].global_key);
  EXPECT_NE(all[1].global_key, all[2].global_key);
  EXPECT_EQ(all[2].after_json, R"({"k":2})");
  j->Complete(id, Outcome::kWritten, 0, "");
  // Completing the new entry raises its revision from 1 to 2.
  EXPECT_EQ(j->List(333, 1)[0].revision, 2);

  // The copy is the old history, whole, at its old version: the previous program still opens it.
  const std::vector<std::string> copies = Siblings(path, "history.sqlite.v1-");
  // The copy's name is the file name plus v1- and the fixture clock's time, so exactly one such
  // name is expected.
  ASSERT_EQ(copies, std::vector<std::string>{"history.sqlite.v1-20261213T043000Z"});
  EXPECT_EQ(j->copied_to(), fs::path(path).parent_path().string() + "/" + copies[0]);
  sqlite3* copy = nullptr;
  ASSERT_EQ(sqlite3_open(j->copied_to().c_str(), &copy), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(copy,
                     "SELECT (SELECT count(*) FROM entries) || ':' || user_version FROM "
                     "pragma_user_version",
                     -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  // count:user_version reads 2:1, both old rows at the old schema version, so the copy was taken
  // before any change.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "2:1");
  sqlite3_finalize(s);
  sqlite3_close(copy);

  // Opened again, it is not upgraded twice.
  j.reset();
  // With the clock a minute later, a second upgrade would leave a second copy under a different
  // name, which the count of one rules out.
  now_ms += 60000;
  EXPECT_EQ(Open()->List(std::nullopt, 10).size(), 3u);
  EXPECT_EQ(Siblings(path, "history.sqlite.v1-").size(), 1u);
}

TEST_F(JournalTest, EachEntryGetsAKeyOfItsOwnAndItsOrigin) {
  auto j = Open();
  j->SetOrigin({"fedcba9876543210fedcba9876543210", "ws-2", "Bob"});
  const int64_t a = j->Begin(MakeEntry(7, "a"));
  j->Begin(MakeEntry(7, "b"));
  // Completing `a` makes it revision 2. The list is newest first, so all[0] is b at revision 1 and
  // all[1] is a at revision 2.
  j->Complete(a, Outcome::kFailed, 0, "");
  const std::vector<Entry> all = j->List(7, 10);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_NE(all[0].global_key, all[1].global_key);
  EXPECT_EQ(all[0].revision, 1);
  EXPECT_EQ(all[1].revision, 2);
  for (const Entry& e : all) {
    EXPECT_EQ(e.technician, "Bob");
    EXPECT_EQ(e.origin_host, "ws-2");
    EXPECT_EQ(e.origin_laptop, "fedcba9876543210fedcba9876543210");
  }
  // Both entries are this laptop's and neither was pushed, so both wait.
  EXPECT_EQ(j->WaitingCount(), 2);
  EXPECT_TRUE(j->copied_to().empty());  // a new history is not copied
}

}  // namespace
}  // namespace history
