/*
 * Keeps the service history in an SQLite file, opened lazily on first use: created or upgraded in
 * place, with a copy of an older file kept beside it, or opened read-only for listing. Begin
 * inserts a pending row with a fresh global key and this laptop's origin, Complete sets its result
 * and raises its revision to 2, and List reads newest first. The sync calls run in an immediate
 * transaction: EntriesToPush hands out local rows whose pushed revision lags, MarkPushed records
 * what the server took, and StorePulled merges rows of other laptops and keeps the pull sequence.
 * The first failure reported through Fail shuts the history for the rest of the run.
 */
#include "history/sqlite_journal.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "history/entry_text.h"
#include "history/origin.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sensor_text.h"

namespace history {
namespace {

// Second-precision UTC time with a trailing Z, as stored in time_utc.
std::string IsoUtc(int64_t ms) {
  return platform::UtcText(ms, "%Y-%m-%dT%H:%M:%SZ");
}

// A compact form of the same time, used in the names of the kept copy and the moved-aside file.
std::string FileStamp(int64_t ms) {
  return platform::UtcText(ms, "%Y%m%dT%H%M%SZ");
}

// The folder part of a path: "/a/b.sqlite" gives "/a", "/b.sqlite" gives "/", and a name with no
// slash gives "".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Extended result codes carry the primary code in the low byte, so every extended variant of
// SQLITE_CORRUPT counts as damage, as does a file that is not a database.
bool IsDamage(int code) {
  const int primary = code & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A prepared statement that finalises itself; parameters are always bound, never spliced in.
class Statement {
 public:
  // The prepare code is kept so that callers check it before binding or stepping; on failure stmt_
  // stays null, and finalising null does nothing.
  Statement(sqlite3* db, const char* sql) {
    rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  int prepare_code() const { return rc_; }
  sqlite3_stmt* get() { return stmt_; }
  void Bind(int i, int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
  void Bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary such as the result of IsoUtc may
    // be gone before the step.
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  int Step() { return sqlite3_step(stmt_); }
  int64_t Int(int col) { return sqlite3_column_int64(stmt_, col); }
  // The length comes from sqlite3_column_bytes, called after sqlite3_column_text, so text holding
  // zero bytes is not cut short; a NULL column reads as "".
  std::string Text(int col) {
    const unsigned char* t = sqlite3_column_text(stmt_, col);
    return t ? std::string(reinterpret_cast<const char*>(t),
                           static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
             : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_;
};

// Runs a statement without parameters or rows; the SQLite code.
int Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The schema of version 1; all three statements run in one Exec inside the upgrade transaction,
// and setting user_version last marks the file as version 1.
constexpr const char* kCreateSchema =
    "CREATE TABLE IF NOT EXISTS entries ("
    " id INTEGER PRIMARY KEY,"
    " time_utc TEXT NOT NULL,"
    " device_type INTEGER NOT NULL,"
    " serial_number INTEGER NOT NULL,"
    " device_name TEXT NOT NULL,"
    " firmware_version INTEGER NOT NULL,"
    " main_hardware_version INTEGER NOT NULL,"
    " option_identifier INTEGER NOT NULL,"
    " option_software_version INTEGER NOT NULL,"
    " option_hardware_version INTEGER NOT NULL,"
    " channel TEXT NOT NULL,"
    " area TEXT NOT NULL,"
    " before_json TEXT NOT NULL,"
    " after_json TEXT NOT NULL,"
    " outcome TEXT NOT NULL,"
    " failed_step INTEGER NOT NULL DEFAULT 0,"
    " detail TEXT NOT NULL DEFAULT '');"
    // Entries are appended as they happen: the id order is the time order, and stays so when the
    // host's clock is set back.
    "CREATE INDEX IF NOT EXISTS entries_by_sensor ON entries (serial_number, id);"
    "PRAGMA user_version = 1;";

// Version 2: who made each entry across a team, and how far the team's server has it. Entries of
// version 1 were all made on this laptop (their technician is not known); `revision` 1 is begun,
// 2 completed. Pulled entries were made on other laptops and are never pushed back.
constexpr const char* kUpgradeTo2 =
    "ALTER TABLE entries ADD COLUMN global_key TEXT;"
    "ALTER TABLE entries ADD COLUMN origin_laptop TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE entries ADD COLUMN origin_host TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE entries ADD COLUMN technician TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE entries ADD COLUMN revision INTEGER NOT NULL DEFAULT 1;"
    "ALTER TABLE entries ADD COLUMN pushed_revision INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE entries ADD COLUMN pulled INTEGER NOT NULL DEFAULT 0;"
    "UPDATE entries SET global_key = lower(hex(randomblob(16))),"
    " revision = CASE outcome WHEN 'pending' THEN 1 ELSE 2 END;"
    "CREATE UNIQUE INDEX entries_by_key ON entries (global_key);"
    "CREATE INDEX entries_to_push ON entries (id) WHERE pulled = 0 AND pushed_revision < revision;"
    "CREATE TABLE sync_state (name TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "PRAGMA user_version = 2;";

// ReadEntry reads columns by position in this order; kColumnsOfVersion1 keeps the same order so
// that one reader serves both.
constexpr const char* kColumns =
    "id, time_utc, device_type, serial_number, device_name, firmware_version,"
    " main_hardware_version, option_identifier, option_software_version,"
    " option_hardware_version, channel, area, before_json, after_json, outcome, failed_step,"
    " detail, global_key, origin_laptop, origin_host, technician, revision";

// Binds parameters 2 to 13 of an insert into entries: the sensor, channel, area and values.
void BindSensorAndValues(Statement& s, const Entry& entry) {
  const SensorIdentity& id = entry.sensor;
  s.Bind(2, id.device_type);
  s.Bind(3, id.serial_number);
  s.Bind(4, id.device_name);
  s.Bind(5, id.firmware_version);
  s.Bind(6, id.main_hardware_version);
  s.Bind(7, id.option_identifier);
  s.Bind(8, id.option_software_version);
  s.Bind(9, id.option_hardware_version);
  s.Bind(10, entry.channel);
  s.Bind(11, entry.area);
  // Empty value text is stored as an empty JSON object rather than as an empty string.
  s.Bind(12, entry.before_json.empty() ? std::string("{}") : entry.before_json);
  s.Bind(13, entry.after_json.empty() ? std::string("{}") : entry.after_json);
}

// A history of version 1 read for listing (never upgraded by a reader): the columns of version 2
// as an upgrade would first give them.
constexpr const char* kColumnsOfVersion1 =
    "id, time_utc, device_type, serial_number, device_name, firmware_version,"
    " main_hardware_version, option_identifier, option_software_version,"
    " option_hardware_version, channel, area, before_json, after_json, outcome, failed_step,"
    " detail, '', '', '', '', CASE outcome WHEN 'pending' THEN 1 ELSE 2 END";

// Reads one row laid out as kColumns; the casts narrow the 64-bit column values back to the widths
// of the struct's fields.
Entry ReadEntry(Statement& s) {
  Entry e;
  e.id = s.Int(0);
  e.time_utc = s.Text(1);
  e.sensor.device_type = static_cast<int>(s.Int(2));
  e.sensor.serial_number = static_cast<int32_t>(s.Int(3));
  // Entries of earlier versions may hold the name as the sensor did.
  e.sensor.device_name = platform::SensorText(s.Text(4));
  e.sensor.firmware_version = static_cast<int32_t>(s.Int(5));
  e.sensor.main_hardware_version = static_cast<int>(s.Int(6));
  e.sensor.option_identifier = static_cast<uint16_t>(s.Int(7));
  e.sensor.option_software_version = static_cast<int>(s.Int(8));
  e.sensor.option_hardware_version = static_cast<int>(s.Int(9));
  e.channel = s.Text(10);
  e.area = s.Text(11);
  e.before_json = s.Text(12);
  e.after_json = s.Text(13);
  // An outcome text this program does not know reads as pending.
  e.outcome = OutcomeFromKey(s.Text(14));
  e.failed_step = static_cast<int>(s.Int(15));
  e.detail = s.Text(16);
  e.global_key = s.Text(17);
  e.origin_laptop = s.Text(18);
  e.origin_host = s.Text(19);
  e.technician = s.Text(20);
  e.revision = static_cast<int>(s.Int(21));
  return e;
}

// The schema version, or the SQLite code of the failure as a negative number.
int ReadUserVersion(sqlite3* db) {
  Statement s(db, "PRAGMA user_version");
  int rc = s.prepare_code();
  if (rc == SQLITE_OK) rc = s.Step();
  // Callers tell a failure by the negative result and get the code back by negating it again.
  return rc == SQLITE_ROW ? static_cast<int>(s.Int(0)) : -rc;
}

}  // namespace

// Picks the user's data folder: an absolute XDG_DATA_HOME first, else a folder under
// HOME/.local/share, else "", which makes Open report that there is no folder.
std::string DefaultHistoryPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules ask.
  if (data && *data == '/') return std::string(data) + "/velmor/history.sqlite";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.local/share/velmor/history.sqlite";
  return "";
}

SqliteJournal::SqliteJournal(std::string path, Report report, std::function<int64_t()> now_ms,
                             Access access)
    : path_(std::move(path)),
      report_(std::move(report)),
      now_ms_(std::move(now_ms)),
      access_(access) {
  // A caller may supply a clock that fixes the stamps of times and file names; without one the
  // system UTC clock is used.
  if (!now_ms_) now_ms_ = platform::UtcNowMs;
}

SqliteJournal::~SqliteJournal() {
  Close();
}

void SqliteJournal::Close() {
  // db_ is cleared, so no later call uses the closed handle.
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

// Opens at most once per run: after success db_ is reused, and after a failure failed_ makes every
// later call return false at once. The steps run in order: folder, file, header read, version
// check, log mode, copy of an older history, then the upgrade under a write lock.
bool SqliteJournal::Open() {
  if (failed_) return false;
  if (db_) return true;
  if (access_ == Access::kListOnly) return OpenForListing();
  if (path_.empty()) {
    Fail(SQLITE_CANTOPEN, "no folder for it: neither XDG_DATA_HOME nor HOME names one");
    return false;
  }
  // Mode 0700: the history is the user's own.
  std::string folder_error;
  // A bare file name has no folder part; no folder is created for it.
  if (!FolderOf(path_).empty() && !platform::MakeFolders(FolderOf(path_), 0700, folder_error)) {
    Fail(SQLITE_CANTOPEN, "its folder cannot be created (" + folder_error + ")");
    return false;
  }
  int rc =
      sqlite3_open_v2(path_.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
  // sqlite3_open_v2 can leave a handle in db_ even when it fails; Fail closes it.
  if (rc != SQLITE_OK) {
    Fail(rc, "it cannot be opened");
    return false;
  }
  // Extended codes let Fail tell the kinds of damage apart; IsDamage and Fail mask them down to
  // the primary code.
  sqlite3_extended_result_codes(db_, 1);
  // Another program holding the database gets a second, never more: then the write goes on
  // without its entry.
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  // Reads the header: a file that is not a database, or a damaged one, shows here.
  int version = 0;
  {
    Statement s(db_, "PRAGMA user_version");
    rc = s.prepare_code();
    if (rc == SQLITE_OK) {
      rc = s.Step();
      if (rc == SQLITE_ROW) {
        version = static_cast<int>(s.Int(0));
        // A row means success here, so rc is reset and the check below only sees failures.
        rc = SQLITE_OK;
      }
    }
  }
  if (rc != SQLITE_OK) {
    Fail(rc, "it cannot be read");
    return false;
  }
  // A history of a newer schema is refused, not written; SQLITE_OK makes Fail give this message
  // without an SQLite reason.
  if (version > kSchemaVersion) {
    Fail(SQLITE_OK, "it was written by a newer version of this program (history version " +
                        std::to_string(version) + ")");
    return false;
  }
  rc = Exec(db_, "PRAGMA journal_mode = WAL");
  if (rc == SQLITE_OK) rc = Exec(db_, "PRAGMA synchronous = FULL");
  // Only a history that already has a schema is copied; a new file (version 0) has nothing to
  // keep.
  if (rc == SQLITE_OK && version >= 1 && version < kSchemaVersion) {
    // The history as it was stays beside the upgraded one: a program of the version that wrote
    // it cannot write the upgraded file.
    copied_to_ = path_ + ".v" + std::to_string(version) + "-" + FileStamp(now_ms_());
    // VACUUM INTO writes a complete, consistent copy of the database into a separate file.
    Statement copy(db_, "VACUUM INTO ?1");
    rc = copy.prepare_code();
    if (rc == SQLITE_OK) {
      copy.Bind(1, copied_to_);
      rc = copy.Step();
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) {
      // The name is cleared so that nothing points to a copy that was not made.
      copied_to_.clear();
      Fail(rc, "a copy of it cannot be kept before its upgrade");
      return false;
    }
  }
  if (rc == SQLITE_OK && version < kSchemaVersion) {
    // BEGIN IMMEDIATE takes the write lock before the version is read again, so two runs cannot
    // both upgrade; the wait is bounded by the busy timeout.
    rc = Exec(db_, "BEGIN IMMEDIATE");
    // Another run may have upgraded it while this one waited for the lock.
    if (rc == SQLITE_OK) version = std::max(ReadUserVersion(db_), 0);
    // Each step runs only for versions below it: version 0 gets the table and then the upgrade,
    // version 1 only the upgrade.
    if (rc == SQLITE_OK && version < 1) rc = Exec(db_, kCreateSchema);
    if (rc == SQLITE_OK && version < 2) rc = Exec(db_, kUpgradeTo2);
    // Rows present before the upgrade were made on this laptop, so they take the current origin;
    // rows still left with an empty laptop id are stamped again by EntriesToPush.
    if (rc == SQLITE_OK && version < 2) {
      Statement own(db_, "UPDATE entries SET origin_laptop = ?1, origin_host = ?2");
      rc = own.prepare_code();
      if (rc == SQLITE_OK) {
        own.Bind(1, origin_.laptop_id);
        own.Bind(2, origin_.host);
        // Any result of the step other than SQLITE_DONE is reported as a plain SQLITE_ERROR.
        rc = own.Step() == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
      }
    }
    if (rc == SQLITE_OK) {
      rc = Exec(db_, "COMMIT");
    } else {
      // The rollback leaves the file at its old version as a whole; the copy made above stays.
      Exec(db_, "ROLLBACK");
    }
  }
  if (rc != SQLITE_OK) {
    Fail(rc, "it cannot be prepared for use");
    return false;
  }
  return true;
}

namespace {

// A path as an SQLite URI: the characters the URI syntax gives a meaning are escaped.
std::string UriPath(const std::string& path) {
  // Only %, ? and # are escaped: "/a/b#1" becomes "file:/a/b%231", and slashes and all other
  // characters pass through unchanged.
  std::string out = "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// Opens read-only and never creates, changes or upgrades the file; the version it finds decides
// which column list List uses.
bool SqliteJournal::OpenForListing() {
  const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_URI;
  int rc = sqlite3_open_v2(UriPath(path_).c_str(), &db_, flags, nullptr);
  int version = rc == SQLITE_OK ? ReadUserVersion(db_) : -rc;
  // The low byte is compared, so extended variants of both codes also lead to the second attempt.
  if (version < 0 &&
      ((-version & 0xFF) == SQLITE_CANTOPEN || (-version & 0xFF) == SQLITE_READONLY)) {
    // A history in write-ahead-log mode needs its shared-memory file, which cannot be made in a
    // folder the user may not write; with no writer there (the log would lie beside it) the file
    // is read as it is.
    Close();
    // immutable=1 tells SQLite that the file cannot change, so it takes no locks and needs no
    // shared-memory file.
    rc = sqlite3_open_v2((UriPath(path_) + "?immutable=1").c_str(), &db_, flags, nullptr);
    version = rc == SQLITE_OK ? ReadUserVersion(db_) : -rc;
  }
  if (version < 0) {
    Fail(-version, "it cannot be read");
    return false;
  }
  // Set only once the file has opened and its version has been read, as in Open.
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  if (version > kSchemaVersion) {
    Fail(SQLITE_OK, "it was written by a newer version of this program (history version " +
                        std::to_string(version) + ")");
    return false;
  }
  // Remembered for List, which reads a version 1 history through kColumnsOfVersion1.
  listed_version_ = version;
  return true;
}

// Runs once: the first failure closes the database, moves a damaged file aside, and sends one
// message through report_. Later failures stay silent because Open refuses at once.
void SqliteJournal::Fail(int code, const std::string& what) {
  if (failed_) return;
  failed_ = true;
  const bool damaged = IsDamage(code);
  Close();
  std::string message = "The service history " + path_ + " cannot be used: " + what;
  const int primary = code & 0xFF;
  // A damaged file is moved aside before the message is built, so the message can name where it
  // went, or say that it stayed.
  if (damaged) {
    MoveAside();
    message += ", the file is damaged.";
    message += moved_to_.empty() ? " It could not be moved aside and was left as it is."
                                 : " It was moved aside to " + moved_to_ + ".";
  } else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
    message += ", another program holds it locked.";
  } else if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM ||
             primary == SQLITE_AUTH) {
    message += ", the file or its folder may not be written.";
  } else if (primary == SQLITE_FULL) {
    message += ", the disk is full.";
  } else if (code != SQLITE_OK) {
    // Other codes get SQLite's own text; SQLITE_OK means the caller's words say it all, as in the
    // newer-version case.
    message += std::string(" (") + sqlite3_errstr(code) + ").";
  } else {
    message += ".";
  }
  message +=
      "\nThe program goes on without a service history: the writes of this run are not "
      "recorded.";
  if (report_) report_(message);
}

// Renames the damaged file so that the next run starts a new history; if the rename fails,
// moved_to_ stays empty and nothing else is moved.
void SqliteJournal::MoveAside() {
  const std::string target = path_ + ".damaged-" + FileStamp(now_ms_());
  if (std::rename(path_.c_str(), target.c_str()) != 0) return;
  moved_to_ = target;
  // The write-ahead log and its index belong to the damaged file: left beside a new database
  // they would be taken for its own.
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string from = path_ + suffix;
    // The results are not checked, so a log or index that does not exist does not stop the move.
    std::rename(from.c_str(), (target + suffix).c_str());
  }
}

// Opens on demand, inserts a pending row at revision 1 with its own random global key and this
// laptop's origin, and returns the new row id. It returns 0 on any failure, which also shuts the
// history for this run.
int64_t SqliteJournal::Begin(const Entry& entry) {
  if (!Open()) return 0;
  Statement s(db_,
              "INSERT INTO entries (time_utc, device_type, serial_number, device_name,"
              " firmware_version, main_hardware_version, option_identifier,"
              " option_software_version, option_hardware_version, channel, area, before_json,"
              " after_json, outcome, failed_step, detail, global_key, origin_laptop,"
              " origin_host, technician, revision)"
              " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, 0, '',"
              " ?15, ?16, ?17, ?18, 1)");
  int rc = s.prepare_code();
  if (rc == SQLITE_OK) {
    // The time comes from this journal's clock; entry.time_utc is not used here.
    s.Bind(1, IsoUtc(now_ms_()));
    BindSensorAndValues(s, entry);
    s.Bind(14, std::string(OutcomeKey(Outcome::kPending)));
    s.Bind(15, RandomKey());
    s.Bind(16, origin_.laptop_id);
    s.Bind(17, origin_.host);
    s.Bind(18, origin_.technician);
    // Autocommit: the entry is on the disk when the step returns.
    rc = s.Step();
  }
  if (rc != SQLITE_DONE) {
    Fail(rc, "a new entry cannot be written");
    return 0;
  }
  // The id of this connection's last insert; an INTEGER PRIMARY KEY column is the row id itself.
  return sqlite3_last_insert_rowid(db_);
}

// Updates by row id; an id that matches no row still steps to SQLITE_DONE, so nothing is reported
// then.
void SqliteJournal::Complete(int64_t id, Outcome outcome, int failed_step,
                             const std::string& detail) {
  if (id == 0 || !Open()) return;
  Statement s(db_,
              "UPDATE entries SET outcome = ?1, failed_step = ?2, detail = ?3, revision = 2"
              " WHERE id = ?4");
  int rc = s.prepare_code();
  if (rc == SQLITE_OK) {
    s.Bind(1, std::string(OutcomeKey(outcome)));
    s.Bind(2, failed_step);
    s.Bind(3, detail);
    s.Bind(4, id);
    rc = s.Step();
  }
  if (rc != SQLITE_DONE) Fail(rc, "the result of an entry cannot be written");
}

std::vector<Entry> SqliteJournal::List(std::optional<int32_t> serial_number, int limit) {
  std::vector<Entry> out;
  // Nothing was ever journaled here: listing creates no database (it is made at the first write).
  if (db_ == nullptr && platform::CheckRegularFile(path_) == platform::FileStatus::kMissing)
    return out;
  // A limit of zero or less returns nothing without opening the file.
  if (limit <= 0 || !Open()) return out;
  // With a serial number this reads "SELECT <columns> FROM entries WHERE serial_number = ?1 ORDER
  // BY id DESC LIMIT ?2"; without one, ?1 is absent and only ?2 is bound.
  const std::string sql =
      std::string("SELECT ") + (listed_version_ == 1 ? kColumnsOfVersion1 : kColumns) +
      (serial_number ? " FROM entries WHERE serial_number = ?1" : " FROM entries") +
      " ORDER BY id DESC LIMIT ?2";
  Statement s(db_, sql.c_str());
  int rc = s.prepare_code();
  if (rc == SQLITE_OK) {
    if (serial_number) s.Bind(1, *serial_number);
    s.Bind(2, limit);
    while ((rc = s.Step()) == SQLITE_ROW) out.push_back(ReadEntry(s));
  }
  // A read error empties the result instead of returning part of the list.
  if (rc != SQLITE_DONE) {
    Fail(rc, "its entries cannot be read");
    out.clear();
  }
  return out;
}

// Runs body under BEGIN IMMEDIATE; body returns an SQLite code, and anything but SQLITE_OK rolls
// back. Errors of the body go to error and not through Fail, so a failed sync leaves the history
// usable for writes.
template <typename Body>
bool SqliteJournal::InTransaction(Body body, std::string& error) {
  if (!Open()) {
    error = "the local history cannot be used";
    return false;
  }
  int rc = Exec(db_, "BEGIN IMMEDIATE");
  if (rc == SQLITE_OK) rc = body();
  if (rc == SQLITE_OK) rc = Exec(db_, "COMMIT");
  if (rc != SQLITE_OK) {
    Exec(db_, "ROLLBACK");
    error = std::string("the local history: ") + sqlite3_errstr(rc);
    return false;
  }
  return true;
}

// A history file that does not exist means nothing to push, not an error. Rows come oldest first
// by id, at most limit of them, and only local rows whose pushed_revision lags their revision.
bool SqliteJournal::EntriesToPush(int limit, std::vector<Entry>& out, std::string& error) {
  out.clear();
  if (db_ == nullptr && platform::CheckRegularFile(path_) == platform::FileStatus::kMissing)
    return true;
  const bool ok = InTransaction(
      [&] {
        // Stamps this laptop's origin on local rows that have none, in the same transaction as the
        // select below, so the rows it reads carry that origin.
        Statement own(db_,
                      "UPDATE entries SET origin_laptop = ?1, origin_host = ?2"
                      " WHERE origin_laptop = '' AND pulled = 0");
        int rc = own.prepare_code();
        if (rc != SQLITE_OK) return rc;
        own.Bind(1, origin_.laptop_id);
        own.Bind(2, origin_.host);
        if ((rc = own.Step()) != SQLITE_DONE) return rc;
        const std::string sql = std::string("SELECT ") + kColumns +
                                " FROM entries WHERE pulled = 0 AND pushed_revision < revision"
                                " ORDER BY id LIMIT ?1";
        Statement s(db_, sql.c_str());
        if ((rc = s.prepare_code()) != SQLITE_OK) return rc;
        s.Bind(1, limit);
        while ((rc = s.Step()) == SQLITE_ROW) out.push_back(ReadEntry(s));
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
      },
      error);
  // On failure out holds no partial batch.
  if (!ok) out.clear();
  return ok;
}

// sent pairs each row id with the revision the server took; all of them are marked in one
// transaction, or none are.
bool SqliteJournal::MarkPushed(const std::vector<std::pair<int64_t, int>>& sent,
                               std::string& error) {
  return InTransaction(
      [&] {
        // A revision made while the batch was on its way stays to be pushed.
        Statement s(
            db_, "UPDATE entries SET pushed_revision = ?2 WHERE id = ?1 AND pushed_revision < ?2");
        int rc = s.prepare_code();
        if (rc != SQLITE_OK) return rc;
        for (const auto& [id, revision] : sent) {
          // The reset lets the statement run again; each Bind then replaces the previous value.
          sqlite3_reset(s.get());
          s.Bind(1, id);
          s.Bind(2, revision);
          if ((rc = s.Step()) != SQLITE_DONE) return rc;
        }
        return SQLITE_OK;
      },
      error);
}

// Inserts entries of other laptops as pulled, with pushed_revision equal to their revision, so
// they never count as waiting. A global key already held only takes the result of a higher
// revision, and only when that row was itself pulled.
bool SqliteJournal::StorePulled(const std::vector<Entry>& pulled, int64_t last_sequence,
                                std::string& error) {
  return InTransaction(
      [&] {
        // A pulled row held at revision 1 and pulled again at revision 2 takes the new outcome,
        // step and detail; pulled again at revision 1, or held as a local row under that key, it
        // stays as it is.
        Statement s(db_,
                    "INSERT INTO entries (time_utc, device_type, serial_number, device_name,"
                    " firmware_version, main_hardware_version, option_identifier,"
                    " option_software_version, option_hardware_version, channel, area,"
                    " before_json, after_json, outcome, failed_step, detail, global_key,"
                    " origin_laptop, origin_host, technician, revision, pushed_revision, pulled)"
                    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15,"
                    " ?16, ?17, ?18, ?19, ?20, ?21, ?21, 1)"
                    " ON CONFLICT (global_key) DO UPDATE SET outcome = excluded.outcome,"
                    " failed_step = excluded.failed_step, detail = excluded.detail,"
                    " revision = excluded.revision, pushed_revision = excluded.revision"
                    " WHERE entries.pulled = 1 AND excluded.revision > entries.revision");
        int rc = s.prepare_code();
        if (rc != SQLITE_OK) return rc;
        for (const Entry& e : pulled) {
          sqlite3_reset(s.get());
          s.Bind(1, e.time_utc);
          BindSensorAndValues(s, e);
          s.Bind(14, std::string(OutcomeKey(e.outcome)));
          s.Bind(15, e.failed_step);
          s.Bind(16, e.detail);
          s.Bind(17, e.global_key);
          s.Bind(18, e.origin_laptop);
          s.Bind(19, e.origin_host);
          s.Bind(20, e.technician);
          // ?21 fills both revision and pushed_revision.
          s.Bind(21, e.revision);
          if ((rc = s.Step()) != SQLITE_DONE) return rc;
        }
        // The stored sequence only rises: max keeps a larger value already there, so an older
        // batch cannot move it back.
        Statement mark(db_,
                       "INSERT INTO sync_state (name, value) VALUES ('pulled_sequence', ?1)"
                       " ON CONFLICT (name) DO UPDATE SET value = max(value, excluded.value)");
        if ((rc = mark.prepare_code()) != SQLITE_OK) return rc;
        mark.Bind(1, last_sequence);
        rc = mark.Step();
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
      },
      error);
}

// Returns -1 with error on failure; 0 before any pull has been stored, since no row exists then.
int64_t SqliteJournal::LastPulledSequence(std::string& error) {
  if (!Open()) {
    error = "the local history cannot be used";
    return -1;
  }
  Statement s(db_, "SELECT value FROM sync_state WHERE name = 'pulled_sequence'");
  int rc = s.prepare_code();
  if (rc == SQLITE_OK) rc = s.Step();
  if (rc == SQLITE_ROW) return s.Int(0);
  if (rc == SQLITE_DONE) return 0;
  error = std::string("the local history: ") + sqlite3_errstr(rc);
  return -1;
}

// Returns 0 when there is no history file and -1 when it cannot be opened or counted; the
// condition matches the partial index entries_to_push.
int64_t SqliteJournal::WaitingCount() {
  if (db_ == nullptr && platform::CheckRegularFile(path_) == platform::FileStatus::kMissing)
    return 0;
  if (!Open()) return -1;
  Statement s(db_, "SELECT count(*) FROM entries WHERE pulled = 0 AND pushed_revision < revision");
  return s.prepare_code() == SQLITE_OK && s.Step() == SQLITE_ROW ? s.Int(0) : -1;
}

}  // namespace history
