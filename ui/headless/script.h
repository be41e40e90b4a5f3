#pragma once
// Scenarios of user actions, one step a line:
//   click ID | type ID TEXT | select ID N | answer OK|Cancel|Yes|No | file PATH | wait MS |
//   dump | quit
// `#` starts a comment. Steps act on the topmost dialog, as a user would.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/headless/headless_toolkit.h"

namespace ui {

struct Step {
  int line = 0;
  std::string verb;
  int id = 0;        // click, type, select
  int number = 0;    // select: item; wait: milliseconds
  std::string text;  // type: the text; answer: the word; file: the path
};

struct ParseResult {
  std::vector<Step> steps;
  std::vector<std::string> errors;  // "line N: ..." for every line that is not a step
};

ParseResult ParseScript(const std::string& source);

// A script longer than this is refused as a whole.
inline constexpr size_t kScriptMaxBytes = 1 << 20;
// Longest piece of a script line repeated in a message; a longer one is cut and ends in "...".
inline constexpr size_t kEchoMaxBytes = 40;

// Reads the script FILE (a pipe such as /dev/stdin too); false with the reason in `error` when
// it cannot be read or is longer than kScriptMaxBytes.
bool ReadScriptFile(const std::string& path, std::string& text, std::string& error);

// Runs parsed steps one at a time. A step that names a control the topmost dialog lacks is a
// fault of the scenario: it is reported and ends the run (failed() becomes true).
class ScriptRunner : public StepSource {
 public:
  ScriptRunner(std::vector<Step> steps, std::ostream& out) : steps_(std::move(steps)), out_(out) {}
  bool RunNext(HeadlessToolkit& toolkit) override;
  bool failed() const { return failed_; }
  bool finished() const { return next_ >= steps_.size(); }
  // The program was asked to end (SIGINT, SIGTERM) before the steps ran out.
  bool interrupted() const { return interrupted_; }

 private:
  void Execute(const Step& step, HeadlessToolkit& toolkit);
  void Report(const Step& step, const std::string& what);

  std::vector<Step> steps_;
  size_t next_ = 0;
  std::ostream& out_;
  bool failed_ = false;
  bool interrupted_ = false;
};

// For tests: steps given as code.
class FunctionSteps : public StepSource {
 public:
  void Add(std::function<void(HeadlessToolkit&)> step) { steps_.push_back(std::move(step)); }
  bool RunNext(HeadlessToolkit& toolkit) override;

 private:
  std::vector<std::function<void(HeadlessToolkit&)>> steps_;
  size_t next_ = 0;
};

}  // namespace ui
