#pragma once
// The service history in a local SQLite database (WAL mode, schema version in user_version).
// Opened, and created with its folder, on first use. A database that cannot be used (damaged,
// locked by another program, in a folder the user may not write, made by a newer version) is told
// once through the report function; the journal is unavailable from then on and the program goes
// on without it. A damaged file is moved aside under a time-stamped name, never deleted.
#include <cstdint>
#include <functional>
#include <string>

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

  const std::string& path() const { return path_; }
  // False once the database has turned out unusable; true before first use.
  bool available() const { return !failed_; }
  // Where a damaged file was moved to; "" when none was.
  const std::string& moved_aside_to() const { return moved_to_; }

  static constexpr int kSchemaVersion = 1;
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

  std::string path_;
  Report report_;
  std::function<int64_t()> now_ms_;
  Access access_;
  sqlite3* db_ = nullptr;
  bool failed_ = false;
  std::string moved_to_;
};

}  // namespace history
