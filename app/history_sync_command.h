#pragma once
// `velmor history sync` and `velmor history server-init`: the team's service history from the
// command line.
#include <ostream>
#include <string>

#include "app/options.h"
#include "history/sqlite_journal.h"

namespace app {

// The team's connection file of this run: --team-history FILE, else the state folder's.
std::string TeamHistoryFile(const Options& options, const std::string& state_folder);

// Pushes and pulls once. 0 when synced (a line with the counts on `out`); 1 when the server
// cannot be reached or refuses, or no server is set up (the reason on one line on `err`).
int RunHistorySyncCommand(const std::string& team_file, history::SqliteJournal& journal,
                          std::ostream& out, std::ostream& err);

// Prints the SQL that sets up the server; 0.
int RunHistoryServerInitCommand(std::ostream& out);

}  // namespace app
