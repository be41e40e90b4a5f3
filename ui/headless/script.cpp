/*
 * Turns a scenario text into Steps and plays them against the headless toolkit. ReadScriptFile
 * loads the text up to a size cap, and ParseScript checks each line into a Step, collecting every
 * error rather than stopping at the first. ScriptRunner then hands out one step per RunNext call.
 * Steps that wait, queue a file or an answer, or quit go straight to the toolkit; the others act
 * on the topmost dialog once the control is found, visible and enabled. FunctionSteps keeps the
 * same one-step-per-call contract for steps written as code.
 */
#include "ui/headless/script.h"

#include <charconv>
#include <sstream>

#include "platform/files.h"

namespace ui {
namespace {

// Accepts only the whole string as a decimal int with an optional '-': from_chars rejects a
// leading '+', "12x" fails the end check, and a value beyond int fails on the error code.
bool ParseInt(const std::string& s, int& out) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// Strips only spaces, tabs and carriage returns; an all-blank line comes back empty, which the
// parser skips.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// A piece of a script line as a message repeats it: at most kEchoMaxBytes, not cut inside a
// UTF-8 character, control characters shown as '?'.
std::string Echo(const std::string& s) {
  std::string out;
  size_t end = s.size();
  if (end > kEchoMaxBytes) {
    // Backs up over UTF-8 continuation bytes (10xxxxxx) so the cut falls before the start of a
    // character; s[end] exists here because the string is longer than end.
    end = kEchoMaxBytes;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  }
  for (size_t i = 0; i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    out += (c < 0x20 || c == 0x7F) ? '?' : s[i];
  }
  if (end < s.size()) out += "...";
  return out;
}

}  // namespace

bool ReadScriptFile(const std::string& path, std::string& text, std::string& error) {
  std::vector<uint8_t> bytes;
  // Any status other than kOk and kTooLarge gets the generic message.
  switch (platform::ReadWholeFile(path, kScriptMaxBytes, bytes)) {
    case platform::FileStatus::kOk:
      text.assign(bytes.begin(), bytes.end());
      return true;
    case platform::FileStatus::kTooLarge:
      // kScriptMaxBytes is 1 << 20, so the shift gives the limit in MiB, here 1.
      error = "the script " + path + " is longer than " + std::to_string(kScriptMaxBytes >> 20) +
              " MiB";
      return false;
    default:
      error = "cannot read the script " + path;
      return false;
  }
}

ParseResult ParseScript(const std::string& source) {
  ParseResult result;
  std::istringstream in(source);
  std::string raw;
  int number = 0;
  // Every line is counted, blank and comment lines too, so errors and reports name the line as it
  // stands in the file.
  while (std::getline(in, raw)) {
    ++number;
    // Drops the CR of a CRLF ending so such scripts parse the same as LF ones.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string line = raw;
    std::string verb;
    {
      std::string trimmed = Trim(line);
      if (trimmed.empty() || trimmed[0] == '#') continue;
      size_t sp = trimmed.find_first_of(" \t");
      verb = trimmed.substr(0, sp);
    }
    // The text of `type` and the path of `file` are the rest of the line as typed (a `#` there
    // is part of it).
    size_t verb_at = line.find(verb);
    // The verb is the first non-blank token, so its first occurrence is the verb itself; "click 7
    // # ok" gives " 7 # ok", which the comment cut below turns into " 7 ".
    std::string rest = line.substr(verb_at + verb.size());
    if (verb != "type" && verb != "file") {
      size_t hash = rest.find('#');
      if (hash != std::string::npos) rest = rest.substr(0, hash);
    }
    std::istringstream words(rest);
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);

    Step step;
    step.line = number;
    step.verb = verb;
    // A rejected line adds an error and is skipped with continue, so parsing goes on and every bad
    // line is reported at once.
    auto bad = [&](const std::string& why) {
      result.errors.push_back("line " + std::to_string(number) + ": " + why);
    };
    if (verb == "click") {
      if (args.size() != 1 || !ParseInt(args[0], step.id)) {
        bad("click needs a control id");
        continue;
      }
    } else if (verb == "type") {
      // "type ID TEXT": exactly one blank separates the id from the text, which may be empty.
      size_t b = rest.find_first_not_of(" \t");
      // For "type 5 hello world" rest is " 5 hello world": b is 1, e is 2, the id is "5" and the
      // text starts after one blank, "hello world". With no blank after the id the text is empty,
      // and blanks beyond the first stay in the text.
      size_t e = b == std::string::npos ? std::string::npos : rest.find_first_of(" \t", b);
      std::string id = b == std::string::npos ? "" : rest.substr(b, e - b);
      if (!ParseInt(id, step.id)) {
        bad("type needs a control id");
        continue;
      }
      step.text = e == std::string::npos ? "" : rest.substr(e + 1);
    } else if (verb == "select") {
      if (args.size() != 2 || !ParseInt(args[0], step.id) || !ParseInt(args[1], step.number) ||
          step.number < 0) {
        bad("select needs a control id and an item number");
        continue;
      }
    } else if (verb == "file") {
      // "file PATH": the rest of the line, blanks included; nothing at all cancels.
      size_t b = rest.find_first_not_of(" \t");
      // Blanks on both sides of the path are dropped, so "file   " gives an empty path.
      step.text = b == std::string::npos ? "" : rest.substr(b);
      while (!step.text.empty() && (step.text.back() == ' ' || step.text.back() == '\t'))
        step.text.pop_back();
    } else if (verb == "answer") {
      if (args.size() != 1 ||
          (args[0] != "OK" && args[0] != "Cancel" && args[0] != "Yes" && args[0] != "No")) {
        bad("answer needs OK, Cancel, Yes or No");
        continue;
      }
      step.text = args[0];
    } else if (verb == "wait") {
      if (args.size() != 1 || !ParseInt(args[0], step.number) || step.number < 0) {
        bad("wait needs milliseconds");
        continue;
      }
    } else if (verb == "dump" || verb == "quit") {
      if (!args.empty()) {
        bad(verb + " takes no arguments");
        continue;
      }
    } else {
      bad("unknown step \"" + Echo(verb) + "\"");
      continue;
    }
    result.steps.push_back(step);
  }
  return result;
}

bool ScriptRunner::RunNext(HeadlessToolkit& toolkit) {
  // Returns false without advancing once a step has failed or all have run; a stop request also
  // leaves next_ unchanged, so finished() stays false.
  if (failed_ || next_ >= steps_.size()) return false;
  if (toolkit.StopRequested()) {
    // The dialogs close from the top as when the steps run out.
    interrupted_ = true;
    out_ << "stopped: the program was asked to end\n" << std::flush;
    return false;
  }
  // next_ moves past the step before it runs, so a step that fails is not retried.
  const Step& step = steps_[next_++];
  Execute(step, toolkit);
  return true;
}

void ScriptRunner::Report(const Step& step, const std::string& what) {
  out_ << "step " << step.line << ": " << what << "\n" << std::flush;
}

void ScriptRunner::Execute(const Step& step, HeadlessToolkit& toolkit) {
  // wait, file, answer and quit reach the toolkit before any dialog check, so they work when no
  // dialog is open.
  if (step.verb == "wait") {
    toolkit.Wait(step.number);
    return;
  }
  if (step.verb == "file") {
    toolkit.QueueFile(step.text);
    return;
  }
  if (step.verb == "answer") {
    using platform::MbAnswer;
    MbAnswer a = step.text == "OK"       ? MbAnswer::kOk
                 : step.text == "Cancel" ? MbAnswer::kCancel
                 : step.text == "Yes"    ? MbAnswer::kYes
                                         : MbAnswer::kNo;
    toolkit.QueueAnswer(a);
    return;
  }
  if (step.verb == "quit") {
    toolkit.Quit();
    return;
  }
  Dialog* top = toolkit.Topmost();
  // Without a dialog the step is only reported; failed_ stays false and the run goes on.
  if (!top) {
    Report(step, "no dialog is open");
    return;
  }
  if (step.verb == "dump") {
    toolkit.Dump(out_);
    out_ << std::flush;
    return;
  }
  const ControlState* c = top->model().Find(step.id);
  if (!c) {
    Report(step, "dialog " + std::to_string(top->resource_id()) + " has no control " +
                     std::to_string(step.id));
    // Only a missing control ends the run: failed_ stops further RunNext calls and Quit asks the
    // toolkit to stop.
    failed_ = true;
    toolkit.Quit();
    return;
  }
  std::string name = "control " + std::to_string(step.id);
  // Hidden or disabled controls are reported, but the run continues.
  if (!c->visible) {
    Report(step, name + " is hidden");
    return;
  }
  if (!c->enabled) {
    Report(step, name + " is disabled");
    return;
  }
  if (step.verb == "click") {
    if (!top->UserClick(step.id)) Report(step, name + " cannot be clicked");
  } else if (step.verb == "type") {
    if (!top->UserType(step.id, step.text)) Report(step, name + " cannot be typed into");
  } else if (step.verb == "select") {
    if (!top->UserSelect(step.id, step.number)) {
      Report(step, name + " has no item " + std::to_string(step.number));
    }
  }
}

bool FunctionSteps::RunNext(HeadlessToolkit& toolkit) {
  if (next_ >= steps_.size()) return false;
  // Copy first: the step may add further steps.
  auto step = steps_[next_++];
  step(toolkit);
  return true;
}

}  // namespace ui
