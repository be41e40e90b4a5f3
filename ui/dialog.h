#pragma once
// Base of every dialog class: behaviour by control id, independent of the toolkit.
#include <string>
#include <vector>

#include "platform/message_boxes.h"
#include "ui/dialog_model.h"
#include "ui/toolkit.h"

namespace ui {

class Dialog {
 public:
  Dialog(Toolkit& toolkit, const DialogLayout& layout);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Runs the dialog modally and returns the result it ended with.
  int DoModal();
  // Opens the dialog beside `owner`, not modal (see Toolkit::ShowModeless).
  void ShowModeless(Dialog& owner);
  bool IsOpen() const { return open_; }

  // --- controls, by id ------------------------------------------------------------------
  void SetText(int id, const std::string& text);
  std::string GetText(int id) const;
  void Enable(int id, bool enabled = true);
  bool IsEnabled(int id) const;
  void Show(int id, bool visible = true);
  bool IsVisible(int id) const;
  void SetCheck(int id, bool checked);
  bool IsChecked(int id) const;
  void ClearList(int id);
  void AddItem(int id, const std::string& text);
  // Appends `items` to list `id`, then drops its first items so that it holds at most `keep`: a
  // view of a log that grows at the end.
  void AppendItems(int id, const std::vector<std::string>& items, size_t keep);
  int ItemCount(int id) const;
  std::string ItemText(int id, int index) const;
  void SetCurSel(int id, int index);
  int GetCurSel(int id) const;
  void SetProgressRange(int id, int lo, int hi);
  void SetProgressStep(int id, int step);
  void StepProgress(int id);
  void SetProgressPos(int id, int pos);
  int ProgressPos(int id) const;
  void SetCaption(const std::string& caption);
  const std::string& Caption() const { return caption_; }

  // --- window services ----------------------------------------------------------------
  platform::MbAnswer MessageBox(const std::string& text,
                                platform::MbIcon icon = platform::MbIcon::kNone,
                                platform::MbButtons buttons = platform::MbButtons::kOk);
  void SetTimer(int timer_id, int period_ms);
  void KillTimer(int timer_id);
  void EndDialog(int result);
  void BeginWaitCursor();
  void EndWaitCursor();
  void SetCapture();
  void ReleaseCapture();
  void Refresh();

  // --- handlers (the toolkit calls these) ---------------------------------------------
  virtual bool OnInitDialog() { return true; }
  virtual void OnClicked(int /*id*/) {}
  virtual void OnEditChange(int /*id*/) {}
  virtual void OnSelChange(int /*id*/) {}
  virtual void OnTimer(int /*timer_id*/) {}
  virtual void OnOK() { EndDialog(kIdOk); }
  virtual void OnCancel() { EndDialog(kIdCancel); }
  // The window's close box; the default is Cancel.
  virtual void OnClose() { OnCancel(); }
  // An entry of the window menu (the About entry is command 16).
  virtual void OnSysCommand(int /*command*/) {}
  // The window is going away (after the modal loop ended).
  virtual void OnDestroy() {}

  // --- for the toolkits ---------------------------------------------------------------
  int resource_id() const { return model_.layout().id; }
  // Ids this dialog's code used that its resource table lacks (a fault the tests look for).
  const std::vector<int>& missing_ids() const { return missing_ids_; }
  DialogModel& model() { return model_; }
  const DialogModel& model() const { return model_; }
  Toolkit& toolkit() { return toolkit_; }
  void SetOpen(bool open) { open_ = open; }
  // The user pressed a button, check box or radio button: updates the model as the control
  // itself would and calls the handler. Returns false when the control cannot be clicked.
  bool UserClick(int id);
  bool UserType(int id, const std::string& text);
  bool UserSelect(int id, int index);

 private:
  ControlState& Control(int id);
  const ControlState* Lookup(int id) const;
  void Changed(int id);

  Toolkit& toolkit_;
  DialogModel model_;
  std::string caption_;
  bool open_ = false;
  int wait_cursor_ = 0;
  ControlState absent_;
  mutable std::vector<int> missing_ids_;
};

}  // namespace ui
