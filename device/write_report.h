#pragma once
// What a write sequence of a settings area did, step by step: which steps were written, which
// failed and which were never tried, so that the caller can tell the user exactly that.
#include <algorithm>
#include <string>
#include <vector>

#include "device/result_codes.h"

namespace device {

struct WriteStep {
  std::string name;
  bool tried = false;
  Result code = kOk;  // the step's result when tried; kOk = written
};

struct WriteReport {
  std::vector<WriteStep> steps;
  // Set when the sequence stopped before its end (the steps after the failure were not tried).
  bool stopped = false;
  // Set when a step was not sent because the program was asked to end.
  bool interrupted = false;

  // Records a step that was tried; returns true when it succeeded. A step the transport did not
  // send because the program is ending counts as not tried.
  bool Tried(const std::string& name, Result code) {
    if (code == kStopped) {
      interrupted = true;
      NotTried(name);
      return false;
    }
    steps.push_back({name, true, code});
    return code == kOk;
  }
  void NotTried(const std::string& name) { steps.push_back({name, false, kOk}); }

  bool ok() const {
    for (const WriteStep& s : steps)
      if (!s.tried || s.code != kOk) return false;
    return true;
  }
  // The 1-based number of the first step that failed or was not tried; 0 when none.
  int FirstFailedStep() const {
    for (size_t i = 0; i < steps.size(); ++i)
      if (!steps[i].tried || steps[i].code != kOk) return static_cast<int>(i) + 1;
    return 0;
  }
  // "written: a, b; failed: c; not tried: d" (parts left out when empty); WrittenAndNot() gives
  // it as a sentence for a message.
  std::string Summary() const {
    // A step sent in several requests under one name is named once in its list.
    std::vector<std::string> written, failed, untried;
    for (const WriteStep& s : steps) {
      std::vector<std::string>& list = !s.tried ? untried : (s.code == kOk ? written : failed);
      if (std::find(list.begin(), list.end(), s.name) == list.end()) list.push_back(s.name);
    }
    std::string text;
    auto part = [&text](const char* label, const std::vector<std::string>& list) {
      if (list.empty()) return;
      if (!text.empty()) text += "; ";
      text += label;
      for (size_t i = 0; i < list.size(); ++i) text += (i ? ", " : "") + list[i];
    };
    part("written: ", written);
    part("failed: ", failed);
    part("not tried: ", untried);
    return text;
  }
};

// The summary as a sentence for a message: "Written: a, b; failed: c; not tried: d.", or
// "Nothing was written." when no step went through.
inline std::string WrittenAndNot(const WriteReport& report) {
  bool any_written = false;
  for (const WriteStep& s : report.steps) any_written = any_written || (s.tried && s.code == kOk);
  if (!any_written) return "Nothing was written.";
  std::string text = report.Summary();
  if (!text.empty()) text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text + ".";
}

}  // namespace device
