#pragma once
// The recording settings dialog: the interval, file name, description and averaging that
// velmor.ini keeps, and the folder the files go to (kept in a file of our own).
#include <string>

#include "state/state_files.h"
#include "ui/dialog.h"

namespace app {

// The text of a NUL-terminated field of the record (all of it when it has no NUL).
template <size_t N>
std::string FieldText(const std::array<char, N>& field) {
  size_t n = 0;
  while (n < N && field[n]) ++n;
  return std::string(field.data(), n);
}

// Writes `text` and its NUL into the field when the text differs from what the field holds; an
// unchanged field keeps every byte, those after its NUL included. `text` must fit (N - 1 bytes).
template <size_t N>
void SetFieldText(std::array<char, N>& field, const std::string& text) {
  if (FieldText(field) == text) return;
  size_t n = text.size() < N ? text.size() : N - 1;
  for (size_t i = 0; i < n; ++i) field[i] = text[i];
  field[n] = 0;
}

// The interval of the record in seconds; false with a message naming the field when it is not a
// usable interval.
bool RecordInterval(const RecordSettings& settings, int& seconds, std::string& error);

class CRecordSettingsDlg : public ui::Dialog {
 public:
  CRecordSettingsDlg(ui::Toolkit& toolkit, RecordSettings& settings, std::string& folder);

  bool OnInitDialog() override;
  void OnClicked(int id) override;
  void OnOK() override;

  bool accepted = false;

 private:
  RecordSettings& settings_;
  std::string& folder_;
};

}  // namespace app
