/*
 * Finds the team connection file for a run and drives one push-and-pull between the local SQLite
 * journal and the team's history server. On success it prints the counts; on failure it prints a
 * one-line reason. It also prints the SQL that sets up the server. TeamHistoryFile picks the file
 * first. RunHistorySyncCommand then reads the connection info from that file before any TeamSync
 * is built.
 */
#include "app/history_sync_command.h"

#include "app/state_folder.h"
#include "history/team_sync.h"
#include "recording/count_text.h"

namespace app {

// The command-line file wins over the state folder's. With neither, the result is empty, and the
// sync command then refuses with a hint.
std::string TeamHistoryFile(const Options& options, const std::string& state_folder) {
  if (!options.team_history_file.empty()) return options.team_history_file;
  return state_folder.empty() ? std::string() : StatePath(state_folder, history::kTeamHistoryFile);
}

int RunHistorySyncCommand(const std::string& team_file, history::SqliteJournal& journal,
                          std::ostream& out, std::ostream& err) {
  std::string conninfo, error;
  if (team_file.empty()) {
    err << "velmor: no team history is set up (no state folder for " << history::kTeamHistoryFile
        << "; give --team-history FILE)\n";
    return 1;
  }
  // The file is read before any TeamSync exists, so a missing or unreadable file costs no
  // connection attempt.
  if (!history::ReadTeamServerFile(team_file, conninfo, error)) {
    err << "velmor: " << error << "\n";
    return 1;
  }
  history::TeamSync sync(journal, conninfo);
  // A single Sync call does both directions; r.pushed and r.pulled count entries only when r.ok.
  const history::SyncResult r = sync.Sync();
  if (!r.ok) {
    err << "velmor: the team's history server: " << r.error << "\n";
    return 1;
  }
  out << "velmor: synced: " << recording::CountText(r.pushed, "entry", "entries") << " pushed, "
      << r.pulled << " pulled\n";
  return 0;
}

int RunHistoryServerInitCommand(std::ostream& out) {
  out << history::ServerInitSql("", history::kDefaultServerRole);
  return 0;
}

}  // namespace app
