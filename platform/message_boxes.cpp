/*
 * Names the answer and button enums for messages, and decides the default answer and which answers
 * a button set permits. The fake records every call and replays queued answers in order, falling
 * back to the first button.
 */
#include "platform/message_boxes.h"

namespace platform {

const char* AnswerName(MbAnswer a) {
  switch (a) {
    case MbAnswer::kOk: return "OK";
    case MbAnswer::kCancel: return "Cancel";
    case MbAnswer::kYes: return "Yes";
    case MbAnswer::kNo: return "No";
  }
  // Reached only for a value outside the enum, such as a cast integer.
  return "?";
}

const char* ButtonsName(MbButtons b) {
  switch (b) {
    case MbButtons::kOk: return "OK";
    case MbButtons::kOkCancel: return "OK|Cancel";
    case MbButtons::kYesNo: return "Yes|No";
    case MbButtons::kYesNoCancel: return "Yes|No|Cancel";
  }
  return "?";
}

MbAnswer FirstButton(MbButtons b) {
  return (b == MbButtons::kOk || b == MbButtons::kOkCancel) ? MbAnswer::kOk : MbAnswer::kYes;
}

bool ButtonsAllow(MbButtons b, MbAnswer a) {
  switch (b) {
    case MbButtons::kOk: return a == MbAnswer::kOk;
    case MbButtons::kOkCancel: return a == MbAnswer::kOk || a == MbAnswer::kCancel;
    case MbButtons::kYesNo: return a == MbAnswer::kYes || a == MbAnswer::kNo;
    // Yes, No and Cancel: every answer but OK.
    case MbButtons::kYesNoCancel: return a != MbAnswer::kOk;
  }
  return false;
}

MbAnswer FakeMessageBoxes::Show(const std::string& text, MbIcon icon, MbButtons buttons) {
  shown.push_back({text, icon, buttons});
  if (!answers.empty()) {
    MbAnswer a = answers.front();
    // Erasing from the front shifts the rest down, so answers come out in queue order.
    answers.erase(answers.begin());
    return a;
  }
  return FirstButton(buttons);
}

std::vector<std::string> FakeMessageBoxes::Texts() const {
  std::vector<std::string> out;
  for (const auto& s : shown) out.push_back(s.text);
  return out;
}

}  // namespace platform
