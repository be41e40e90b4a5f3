#pragma once
// The service history in a local SQLite database (WAL mode, schema version in user_version).
// Opened, and created with its folder, on first use. A database that cannot be used (damaged,
// locked by another program, in a folder the user may not write, made by a newer version) is told
// once through the report function; the journal is unavailable from then on and the program goes
// on without it. A damaged file is moved aside under a time-stamped name, never deleted.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "history/journal.h"

struct sqlite3;

namespace history {

// $XDG_DATA_HOME/velmor/history.sqlite, or ~/.local/share/velmor/history.sqlite; "" when neither
// variable names a folder.
std::string DefaultHistoryPath();

class SqliteJournal : public Journal {
 public:
  using Report = std::function<void(const std::string& message)>;
  // kListOnly opens an existing database read-only, for listing: it then needs no write
  // permission on the file or its folder, creates nothing and writes no entries.
  enum class Access { kReadWrite, kListOnly };
  // `now_ms` gives the UTC time stamps (milliseconds since 1970); the host's calendar by default.
  SqliteJournal(std::string path, Report report, std::function<int64_t()> now_ms = {},
                Access access = Access::kReadWrite);
  ~SqliteJournal() override;
  SqliteJournal(const SqliteJournal&) = delete;
  SqliteJournal& operator=(const SqliteJournal&) = delete;

  int64_t Begin(const Entry& entry) override;
  void Complete(int64_t id, Outcome outcome, int failed_step, const std::string& detail) override;
  std::vector<Entry> List(std::optional<int32_t> serial_number, int limit) override;

  // Replication to a team's server (history/team_sync.h), on a journal of its own on the same
  // file. Each returns false with the reason in `error` and leaves this journal usable.
  // This laptop's entries the server lacks in their present revision, oldest first, at most
  // `limit` (entries from before the laptop had an id are given it first).
  bool EntriesToPush(int limit, std::vector<Entry>& out, std::string& error);
  // Marks the entries (id, revision sent) as on the server, in one transaction.
  bool MarkPushed(const std::vector<std::pair<int64_t, int>>& sent, std::string& error);
  // Stores entries pulled from the server (a newer revision replaces an older one) and the
  // server's sequence they reach, in one transaction.
  bool StorePulled(const std::vector<Entry>& pulled, int64_t last_sequence, std::string& error);
  // The server's sequence pulled up to (0 before the first pull); -1 with `error` on failure.
  int64_t LastPulledSequence(std::string& error);
  // How many of this laptop's entries wait to be pushed; -1 when it cannot be told.
  int64_t WaitingCount();

  const std::string& path() const { return path_; }
  // False once the database has turned out unusable; true before first use.
  bool available() const { return !failed_; }
  // Where a damaged file was moved to; "" when none was.
  const std::string& moved_aside_to() const { return moved_to_; }

  // Who the entries begun from now on are made by; before the first use, so that an upgraded
  // history's earlier entries are given this laptop too.
  void SetOrigin(Origin origin) { origin_ = std::move(origin); }
  const Origin& origin() const { return origin_; }
  // Where the history was copied to before its upgrade to this version; "" when it was not.
  const std::string& copied_to() const { return copied_to_; }

  static constexpr int kSchemaVersion = 2;
  static constexpr int kBusyTimeoutMs = 1000;

 private:
  bool Open();
  bool OpenForListing();
  bool CreateSchema();
  // Ends the use of the database after `code` from `what`; one message, the file moved aside
  // when it is damaged.
  void Fail(int code, const std::string& what);
  void MoveAside();
  void Close();
  // Runs `body` in a write transaction; false with the reason in `error` when it or the commit
  // fails (then nothing of it stays).
  template <typename Body>
  bool InTransaction(Body body, std::string& error);

  std::string path_;
  Report report_;
  std::function<int64_t()> now_ms_;
  Access access_;
  sqlite3* db_ = nullptr;
  bool failed_ = false;
  std::string moved_to_;
  std::string copied_to_;
  int listed_version_ = kSchemaVersion;  // kListOnly: the version of the file as it is
  Origin origin_;
};

}  // namespace history
