#pragma once
// The service history shared by a team: this laptop's entries pushed to a PostgreSQL server and
// the other laptops' entries pulled from it. The local journal stays the journal; a sync only
// reads and marks it in short transactions of its own, on a journal object of its own.
//
// Push: the entries the server lacks in their present revision, a batch per server transaction,
// idempotent on the entry's key (a replay after a lost acknowledgement adds nothing) and marked
// pushed only after the commit. An entry changes on the server only by the laptop that began it
// and only forward (begun -> completed). Pull: the other laptops' entries by the server's
// sequence, which the pushes take in commit order; pulled entries are never pushed back.
#include <cstdint>
#include <functional>
#include <string>

#include "history/sqlite_journal.h"

namespace history {

// The connection file in the config folder: one libpq connection string (host, dbname, user,
// sslmode, ...; lines starting with # are comments). The password comes from libpq's password
// file, never from this file.
inline constexpr char kTeamHistoryFile[] = "team-history.conf";
// The server's tables of this version; a server of a newer one is left alone.
inline constexpr int kServerSchemaVersion = 1;
inline constexpr char kDefaultServerRole[] = "velmor_technician";

// Reads the connection string from `path`: a regular file only its owner may read (mode 0600),
// holding no password. False with the reason in `error`.
bool ReadTeamServerFile(const std::string& path, std::string& conninfo, std::string& error);

// The SQL an administrator runs once on the server: the tables, sequence and indexes in the new
// `schema` ("": unqualified, in the first schema of the search path, public by default) and the
// role `role` with just the rights a technician needs (read, insert, and the forward update of
// an entry's result).
std::string ServerInitSql(const std::string& schema, const std::string& role);

struct SyncResult {
  bool ok = false;
  int64_t pushed = 0;
  int64_t pulled = 0;
  std::string error;  // one line: why the server could not be reached or refused
};

class TeamSync {
 public:
  // `journal`: a journal of its own on the local history, with this laptop's origin set.
  TeamSync(SqliteJournal& journal, std::string conninfo);

  // Connects, pushes and pulls until nothing is left, and disconnects.
  SyncResult Sync();

  int batch_size = 500;
  // Tests: called inside a push transaction after each entry is sent (the count so far).
  std::function<void(int sent)> after_each_sent;

 private:
  SqliteJournal& journal_;
  std::string conninfo_;
};

}  // namespace history
