/*
 * Synchronises the local SQLite history with a shared PostgreSQL table through libpq. Sync
 * connects, checks the server's schema version, pushes this laptop's waiting entries in batches,
 * then pulls other laptops' entries in sequence order. Push reads batches from EntriesToPush and
 * upserts each row under a transaction-scoped advisory lock, and calls MarkPushed only after the
 * server's COMMIT. Pull resumes from LastPulledSequence and hands each page to StorePulled
 * together with the last sequence that page holds. The journal is the only state the two phases
 * share, and the connection lives for one Sync call.
 */
#include "history/team_sync.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "history/entry_text.h"
#include "platform/files.h"

namespace history {
namespace {

// A connection string is short; more is not one.
constexpr size_t kMaxFileBytes = 16 * 1024;

// The pushes of all laptops run one after the other: each takes its sequence numbers while it
// holds this lock, up to its commit, so that the sequence grows in commit order and a pull never
// steps over an entry committed later with a smaller number.
constexpr const char* kPushLock = "SELECT pg_advisory_xact_lock(7652205)";

// Parameters $1..$21 follow the order of the values array in Push. A new key is inserted and takes
// its sequence from the column default. A known key is updated only when the row came from the
// same laptop and the incoming revision is higher, and it then gets a fresh sequence so pulls that
// already passed it see it again. Otherwise DO UPDATE changes no row and raises no error, so a
// resent batch or another laptop's key leaves the server row as it was.
constexpr const char* kPushSql =
    "INSERT INTO velmor_entries (global_key, origin_laptop, origin_host, technician, revision,"
    " time_utc, device_type, serial_number, device_name, firmware_version,"
    " main_hardware_version, option_identifier, option_software_version,"
    " option_hardware_version, channel, area, before_json, after_json, outcome, failed_step,"
    " detail) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17,"
    " $18, $19, $20, $21)"
    " ON CONFLICT (global_key) DO UPDATE SET sequence = nextval('velmor_entry_sequence'),"
    " revision = EXCLUDED.revision, outcome = EXCLUDED.outcome,"
    " failed_step = EXCLUDED.failed_step, detail = EXCLUDED.detail"
    " WHERE velmor_entries.origin_laptop = EXCLUDED.origin_laptop"
    " AND velmor_entries.revision < EXCLUDED.revision";

// $1 is the last sequence already stored locally, $2 is this laptop's id so its own entries never
// come back, and $3 is the page size. ORDER BY sequence makes a page's last row the point the next
// page starts after, and the column positions 0..21 are the indexes Pull reads.
constexpr const char* kPullSql =
    "SELECT sequence, global_key, origin_laptop, origin_host, technician, revision, time_utc,"
    " device_type, serial_number, device_name, firmware_version, main_hardware_version,"
    " option_identifier, option_software_version, option_hardware_version, channel, area,"
    " before_json, after_json, outcome, failed_step, detail FROM velmor_entries"
    " WHERE sequence > $1 AND origin_laptop <> $2 ORDER BY sequence LIMIT $3";

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// libpq's messages on one line.
std::string OneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // Trailing newlines and spaces are stripped first, so the result does not end in a dangling
  // separator. Inner newlines become "; " and carriage returns are dropped, so "FATAL: x\nDETAIL:
  // y\n" becomes "FATAL: x; DETAIL: y".
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "; ";
    } else if (c != '\r') {
      out += c;
    }
  }
  return out;
}

std::string ErrorOf(PGconn* c) {
  return OneLine(PQerrorMessage(c));
}

// The Result owns the PGresult and clears it when it leaves scope, so a result the caller ignores,
// like the ROLLBACK in Push, is still freed.
Result Exec(PGconn* c, const char* sql) {
  return Result(PQexec(c, sql), PQclear);
}

// COMMAND_OK covers statements without rows (BEGIN, INSERT, COMMIT) and TUPLES_OK covers SELECT.
// Any other status, including the one libpq gives for a null result, counts as failure.
bool Ok(const Result& r) {
  const ExecStatusType s = PQresultStatus(r.get());
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

// Prefers the result's own message and falls back to the connection's message when the result is
// null or its message is empty.
std::string ResultError(PGconn* c, const Result& r) {
  const char* message = r ? PQresultErrorMessage(r.get()) : nullptr;
  return OneLine(message && *message ? message : PQerrorMessage(c));
}

// libpq hands every value over as text, and strtoll reads it. A NULL comes back from PQgetvalue as
// an empty string and so reads as 0.
int64_t Number(const PGresult* r, int row, int col) {
  return std::strtoll(PQgetvalue(r, row, col), nullptr, 10);
}

// The length comes from PQgetlength rather than from the first zero byte, so the text is copied
// exactly as the server sent it.
std::string Text(const PGresult* r, int row, int col) {
  return std::string(PQgetvalue(r, row, col), static_cast<size_t>(PQgetlength(r, row, col)));
}

// The server's tables are there and of a version this program knows.
bool CheckServerSchema(PGconn* c, std::string& error) {
  // max over an empty table still returns one row holding NULL, which Number reads as 0. An empty
  // version table therefore passes the check.
  Result r = Exec(c, "SELECT max(version) FROM velmor_schema");
  if (!Ok(r)) {
    // SQLSTATE 42P01 is PostgreSQL's undefined_table, meaning the setup script was never run. The
    // message points to server-init instead of repeating libpq's text.
    const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
    if (state && std::string(state) == "42P01") {
      error = "the server has no service history tables (see velmor history server-init)";
    } else {
      error = ResultError(c, r);
    }
    return false;
  }
  const int64_t version = PQntuples(r.get()) == 1 ? Number(r.get(), 0, 0) : 0;
  // Only a newer version is refused; an equal or older one is accepted as it stands.
  if (version > kServerSchemaVersion) {
    error = "the server's service history is of a newer version (" + std::to_string(version) +
            ") than this program knows (" + std::to_string(kServerSchemaVersion) + ")";
    return false;
  }
  return true;
}

// Loops batch by batch until EntriesToPush returns nothing, with each batch as one server
// transaction. `pushed` grows only for batches whose commit and local marking both succeeded, so
// on a false return it counts what is recorded on both sides.
bool Push(PGconn* c, SqliteJournal& journal, int batch_size,
          const std::function<void(int)>& after_each_sent, int64_t& pushed, std::string& error) {
  // Prepared once per connection under the name "push" and reused for every row of every batch.
  // The count 21 matches the placeholders in kPushSql.
  Result prepared(PQprepare(c, "push", kPushSql, 21, nullptr), PQclear);
  if (!Ok(prepared)) {
    error = ResultError(c, prepared);
    return false;
  }
  for (;;) {
    std::vector<Entry> batch;
    if (!journal.EntriesToPush(batch_size, batch, error)) return false;
    if (batch.empty()) return true;
    // The advisory lock is taken right after BEGIN and held until COMMIT or ROLLBACK, so no two
    // laptops' batches interleave their nextval calls with their commits.
    Result begin = Exec(c, "BEGIN");
    if (Ok(begin)) begin = Exec(c, kPushLock);
    if (!Ok(begin)) {
      error = ResultError(c, begin);
      return false;
    }
    std::vector<std::pair<int64_t, int>> sent;
    for (const Entry& e : batch) {
      const SensorIdentity& id = e.sensor;
      // The numbers are kept as strings in this array because `values` only points into them. The
      // array must stay alive until PQexecPrepared returns.
      const std::string numbers[] = {std::to_string(e.revision),
                                     std::to_string(id.device_type),
                                     std::to_string(id.serial_number),
                                     std::to_string(id.firmware_version),
                                     std::to_string(id.main_hardware_version),
                                     std::to_string(id.option_identifier),
                                     std::to_string(id.option_software_version),
                                     std::to_string(id.option_hardware_version),
                                     std::to_string(e.failed_step)};
      const std::string outcome = OutcomeKey(e.outcome);
      // Same order as kPushSql's column list: key, laptop, host, technician, revision, time, the
      // sensor fields, channel, area, the two JSON texts, outcome, failed step, detail.
      const char* values[21] = {
          e.global_key.c_str(), e.origin_laptop.c_str(), e.origin_host.c_str(),
          e.technician.c_str(), numbers[0].c_str(),      e.time_utc.c_str(),
          numbers[1].c_str(),   numbers[2].c_str(),      id.device_name.c_str(),
          numbers[3].c_str(),   numbers[4].c_str(),      numbers[5].c_str(),
          numbers[6].c_str(),   numbers[7].c_str(),      e.channel.c_str(),
          e.area.c_str(),       e.before_json.c_str(),   e.after_json.c_str(),
          outcome.c_str(),      numbers[8].c_str(),      e.detail.c_str()};
      Result r(PQexecPrepared(c, "push", 21, values, nullptr, nullptr, 0), PQclear);
      if (!Ok(r)) {
        error = ResultError(c, r);
        // Rolling back leaves the connection outside a transaction. The batch stays unmarked
        // locally and is offered again on the next sync.
        Exec(c, "ROLLBACK");
        return false;
      }
      sent.emplace_back(e.id, e.revision);
      // The hook runs while the transaction is still open, with the count sent in this batch so
      // far, e.g. 1, 2, 3 for a batch of three.
      if (after_each_sent) after_each_sent(static_cast<int>(sent.size()));
    }
    Result commit = Exec(c, "COMMIT");
    // A COMMIT of a failed transaction answers ROLLBACK, not an error.
    if (!Ok(commit) || std::string(PQcmdStatus(commit.get())) != "COMMIT") {
      // A successful COMMIT whose status text is not COMMIT means the server discarded the batch.
      // Nothing is marked, so the next sync resends it.
      error = Ok(commit) ? "the server rolled the batch back" : ResultError(c, commit);
      return false;
    }
    // Only now: a crash before this line leaves the batch to be pushed again, which adds nothing.
    if (!journal.MarkPushed(sent, error)) return false;
    pushed += static_cast<int64_t>(sent.size());
  }
}

// Resumes after the sequence stored by the last successful StorePulled, so an interrupted pull
// restarts after the last page that was written locally. Each page is stored with its highest
// sequence in one local transaction, which keeps entries and resume point together.
bool Pull(PGconn* c, SqliteJournal& journal, int batch_size, int64_t& pulled, std::string& error) {
  int64_t after = journal.LastPulledSequence(error);
  // A negative value is LastPulledSequence's failure signal; 0 means nothing has been pulled yet
  // and fetches from the start.
  if (after < 0) return false;
  const std::string laptop = journal.origin().laptop_id;
  const std::string limit = std::to_string(batch_size);
  for (;;) {
    const std::string from = std::to_string(after);
    const char* values[3] = {from.c_str(), laptop.c_str(), limit.c_str()};
    Result r(PQexecParams(c, kPullSql, 3, nullptr, values, nullptr, nullptr, 0), PQclear);
    if (!Ok(r)) {
      error = ResultError(c, r);
      return false;
    }
    const PGresult* rows = r.get();
    const int n = PQntuples(rows);
    if (n == 0) return true;
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      Entry e;
      // Rows arrive in ascending sequence, so after the loop `after` holds the page's highest
      // sequence. That value is stored with the page and becomes $1 for the next request.
      after = Number(rows, i, 0);
      e.global_key = Text(rows, i, 1);
      e.origin_laptop = Text(rows, i, 2);
      e.origin_host = Text(rows, i, 3);
      e.technician = Text(rows, i, 4);
      e.revision = static_cast<int>(Number(rows, i, 5));
      e.time_utc = Text(rows, i, 6);
      e.sensor.device_type = static_cast<int>(Number(rows, i, 7));
      e.sensor.serial_number = static_cast<int32_t>(Number(rows, i, 8));
      e.sensor.device_name = Text(rows, i, 9);
      e.sensor.firmware_version = static_cast<int32_t>(Number(rows, i, 10));
      e.sensor.main_hardware_version = static_cast<int>(Number(rows, i, 11));
      e.sensor.option_identifier = static_cast<uint16_t>(Number(rows, i, 12));
      e.sensor.option_software_version = static_cast<int>(Number(rows, i, 13));
      e.sensor.option_hardware_version = static_cast<int>(Number(rows, i, 14));
      e.channel = Text(rows, i, 15);
      e.area = Text(rows, i, 16);
      e.before_json = Text(rows, i, 17);
      e.after_json = Text(rows, i, 18);
      // OutcomeFromKey maps a key it does not know to kPending, so an outcome this program does
      // not know reads as result unknown.
      e.outcome = OutcomeFromKey(Text(rows, i, 19));
      e.failed_step = static_cast<int>(Number(rows, i, 20));
      e.detail = Text(rows, i, 21);
      entries.push_back(std::move(e));
    }
    if (!journal.StorePulled(entries, after, error)) return false;
    pulled += n;
    // A short page means the server has nothing more past `after`, while a full page may have
    // more. With batch_size 500 and 1200 waiting rows the pages are 500, 500 and 200, and the
    // third ends the pull.
    if (n < batch_size) return true;
  }
}

}  // namespace

// Checks in order that the file exists, is a regular file, has no group or other permission bits,
// fits in kMaxFileBytes, parses as a libpq connection string and holds no non-empty password. The
// first check that fails sets `error`.
bool ReadTeamServerFile(const std::string& path, std::string& conninfo, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // fs::status follows a symbolic link, so the checks below apply to the file it points to.
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) {
    error = "no team history is set up (" + path + " is missing)";
    return false;
  }
  if (!fs::is_regular_file(status)) {
    error = path + " is not a regular file";
    return false;
  }
  // Any group or other bit fails the check, so mode 0600 or 0400 passes while 0640 does not.
  const fs::perms others = fs::perms::group_all | fs::perms::others_all;
  if ((status.permissions() & others) != fs::perms::none) {
    error = path + " may be read by others: make it the owner's alone (chmod 600 " + path + ")";
    return false;
  }
  std::vector<uint8_t> data;
  if (platform::ReadWholeFile(path, kMaxFileBytes, data) != platform::FileStatus::kOk) {
    error = "cannot read " + path;
    return false;
  }
  conninfo.clear();
  std::string line;
  // Each line loses its leading blanks, and blank lines and lines whose first non-blank is # are
  // dropped. Kept lines are joined with a space, so "host=a\n  # note\ndbname=b" gives "host=a
  // dbname=b ".
  auto take = [&] {
    const size_t start = line.find_first_not_of(" \t\r");
    if (start != std::string::npos && line[start] != '#') conninfo += line.substr(start) + " ";
    line.clear();
  };
  for (uint8_t b : data) {
    if (b == '\n') {
      take();
    } else {
      line += static_cast<char>(b);
    }
  }
  // The last line may lack a newline, so it is taken after the loop too.
  take();
  char* parse_error = nullptr;
  // Parsing here reports a malformed file before any connection is tried. The parsed options are
  // only searched for a password and then freed.
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &parse_error);
  if (!options) {
    error = path + ": " + (parse_error ? OneLine(parse_error) : "not a connection string");
    PQfreemem(parse_error);
    return false;
  }
  bool has_password = false;
  for (PQconninfoOption* o = options; o->keyword; ++o) {
    // Only a password with a value counts; an empty password= entry is allowed.
    if (std::string(o->keyword) == "password" && o->val && *o->val) has_password = true;
  }
  PQconninfoFree(options);
  if (has_password) {
    error = path + " holds a password: keep it in the password file (~/.pgpass) instead";
    return false;
  }
  return true;
}

// Returns the script as text. With an empty `schema` the prefix `s` is empty and every object is
// unqualified; otherwise each table, sequence and function name gets the prefix, so schema "team"
// gives team.velmor_entries. The whole script sits between BEGIN and COMMIT.
std::string ServerInitSql(const std::string& schema, const std::string& role) {
  const std::string s = schema.empty() ? std::string() : schema + ".";
  std::string sql =
      "-- The service history shared by a team. Review, then run once as the database's owner:\n"
      "--   psql -v ON_ERROR_STOP=1 -f velmor-server.sql DBNAME\n"
      "-- Each technician logs in as a role of their own that is a member of " +
      role +
      ":\n"
      "--   CREATE ROLE alice LOGIN IN ROLE " +
      role +
      ";  -- then \\password alice\n"
      "BEGIN;\n";
  if (!schema.empty()) sql += "CREATE SCHEMA " + schema + ";\n";
  // The row inserted here is the version CheckServerSchema compares against kServerSchemaVersion.
  sql += "CREATE TABLE " + s + "velmor_schema (version integer NOT NULL);\n";
  sql +=
      "INSERT INTO " + s + "velmor_schema VALUES (" + std::to_string(kServerSchemaVersion) + ");\n";
  sql +=
      "-- Taken in commit order (the pushes run one at a time): a pull asks for what follows\n"
      "-- the last number it saw.\n";
  sql += "CREATE SEQUENCE " + s + "velmor_entry_sequence;\n";
  // The global_key check admits exactly 32 lowercase hex characters, and revision is limited to 1
  // and 2. Each new row takes its sequence from the sequence's default.
  sql += "CREATE TABLE " + s +
         "velmor_entries (\n"
         "  global_key text PRIMARY KEY CHECK (global_key ~ '^[0-9a-f]{32}$'),\n"
         "  sequence bigint NOT NULL DEFAULT nextval('" +
         s +
         "velmor_entry_sequence'),\n"
         "  origin_laptop text NOT NULL,\n"
         "  origin_host text NOT NULL,\n"
         "  technician text NOT NULL,\n"
         "  revision smallint NOT NULL CHECK (revision IN (1, 2)),\n"
         "  time_utc text NOT NULL,\n"
         "  device_type integer NOT NULL,\n"
         "  serial_number integer NOT NULL,\n"
         "  device_name text NOT NULL,\n"
         "  firmware_version integer NOT NULL,\n"
         "  main_hardware_version integer NOT NULL,\n"
         "  option_identifier integer NOT NULL,\n"
         "  option_software_version integer NOT NULL,\n"
         "  option_hardware_version integer NOT NULL,\n"
         "  channel text NOT NULL,\n"
         "  area text NOT NULL,\n"
         "  before_json text NOT NULL,\n"
         "  after_json text NOT NULL,\n"
         "  outcome text NOT NULL,\n"
         "  failed_step integer NOT NULL,\n"
         "  detail text NOT NULL\n"
         ");\n";
  sql += "CREATE UNIQUE INDEX velmor_entries_by_sequence ON " + s + "velmor_entries (sequence);\n";
  sql += "CREATE INDEX velmor_entries_by_sensor ON " + s +
         "velmor_entries (serial_number, sequence);\n";
  sql += "-- An entry changes only forward (begun -> completed), and only in its result.\n";
  // Rejects any update that does not raise the revision or that changes a column outside the
  // result. kPushSql's DO UPDATE already sets only result columns and filters on a higher
  // revision, so only updates from elsewhere meet this exception.
  sql += "CREATE FUNCTION " + s +
         "velmor_forward_only() RETURNS trigger LANGUAGE plpgsql AS $$\n"
         "BEGIN\n"
         "  IF NEW.revision <= OLD.revision\n"
         "     OR (NEW.global_key, NEW.origin_laptop, NEW.origin_host, NEW.technician,\n"
         "         NEW.time_utc, NEW.device_type, NEW.serial_number, NEW.device_name,\n"
         "         NEW.channel, NEW.area, NEW.before_json, NEW.after_json)\n"
         "        IS DISTINCT FROM\n"
         "        (OLD.global_key, OLD.origin_laptop, OLD.origin_host, OLD.technician,\n"
         "         OLD.time_utc, OLD.device_type, OLD.serial_number, OLD.device_name,\n"
         "         OLD.channel, OLD.area, OLD.before_json, OLD.after_json) THEN\n"
         "    RAISE EXCEPTION 'a service history entry changes only forward, in its result';\n"
         "  END IF;\n"
         "  RETURN NEW;\n"
         "END $$;\n";
  sql += "CREATE TRIGGER velmor_forward_only BEFORE UPDATE ON " + s +
         "velmor_entries FOR EACH ROW EXECUTE FUNCTION " + s + "velmor_forward_only();\n";
  // The role gets column-level UPDATE on exactly the columns kPushSql's DO UPDATE sets, plus USAGE
  // on the sequence for nextval. It is given no DELETE.
  sql += "-- The rights a technician needs: read, insert, and the update of a result.\n";
  sql += "CREATE ROLE " + role + " NOLOGIN;\n";
  if (!schema.empty()) sql += "GRANT USAGE ON SCHEMA " + schema + " TO " + role + ";\n";
  sql += "GRANT SELECT ON " + s + "velmor_schema TO " + role + ";\n";
  sql += "GRANT SELECT, INSERT ON " + s + "velmor_entries TO " + role + ";\n";
  sql += "GRANT UPDATE (sequence, revision, outcome, failed_step, detail) ON " + s +
         "velmor_entries TO " + role + ";\n";
  sql += "GRANT USAGE ON SEQUENCE " + s + "velmor_entry_sequence TO " + role + ";\n";
  sql += "COMMIT;\n";
  return sql;
}

// Only a reference to the journal is kept, so the journal must outlive this object.
TeamSync::TeamSync(SqliteJournal& journal, std::string conninfo)
    : journal_(journal), conninfo_(std::move(conninfo)) {}

// Stops at the first failing step and returns with ok false and the reason, while pushed and
// pulled keep the counts reached so far. Push runs before Pull, so a sync that fails while pushing
// pulls nothing.
SyncResult TeamSync::Sync() {
  SyncResult result;
  // Without a laptop id, pushed rows would carry no origin, and the pull's origin_laptop <> $2
  // could not leave out this laptop's own entries.
  if (journal_.origin().laptop_id.empty()) {
    result.error = "this laptop has no id to sync under";
    return result;
  }
  // The connection string's own settings win over these defaults (it is expanded last).
  const char* keys[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
  const char* values[] = {"10", "velmor", conninfo_.c_str(), nullptr};
  // expand_dbname = 1 makes libpq parse the dbname value as a full connection string, which is why
  // conninfo is passed as dbname. Its settings override the two defaults listed before it.
  Connection c(PQconnectdbParams(keys, values, 1), PQfinish);
  // PQconnectdbParams returns null only when it cannot allocate the connection object.
  if (!c || PQstatus(c.get()) != CONNECTION_OK) {
    result.error = c ? ErrorOf(c.get()) : "out of memory";
    return result;
  }
  if (!CheckServerSchema(c.get(), result.error)) return result;
  if (!Push(c.get(), journal_, batch_size, after_each_sent, result.pushed, result.error))
    return result;
  if (!Pull(c.get(), journal_, batch_size, result.pulled, result.error)) return result;
  result.ok = true;
  return result;
}

}  // namespace history
