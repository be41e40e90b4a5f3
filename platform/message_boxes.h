#pragma once
// Message boxes, shown by every layer through this service so that tests can see them.
#include <string>
#include <vector>

namespace platform {

enum class MbIcon { kNone, kInformation, kWarning, kError, kQuestion };
enum class MbButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class MbAnswer { kOk = 1, kCancel = 2, kYes = 6, kNo = 7 };

const char* AnswerName(MbAnswer a);
const char* ButtonsName(MbButtons b);
// The first button of a set: the answer given when nobody chooses.
MbAnswer FirstButton(MbButtons b);
bool ButtonsAllow(MbButtons b, MbAnswer a);

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  virtual MbAnswer Show(const std::string& text, MbIcon icon = MbIcon::kNone,
                        MbButtons buttons = MbButtons::kOk) = 0;
};

// Records every box and answers with queued answers or the first button.
class FakeMessageBoxes : public MessageBoxes {
 public:
  struct Shown {
    std::string text;
    MbIcon icon;
    MbButtons buttons;
  };
  MbAnswer Show(const std::string& text, MbIcon icon, MbButtons buttons) override;
  std::vector<Shown> shown;
  std::vector<MbAnswer> answers;  // consumed front first
  std::vector<std::string> Texts() const;
};

}  // namespace platform
