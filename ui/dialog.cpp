/*
 * Keeps each control's state in a DialogModel and tells the toolkit of a change only while the
 * dialog is open. Setters go through Control, which hands an id the layout lacks a scratch state
 * and records the id in missing_ids_; getters go through Lookup and answer such ids with empty
 * text, false, 0 or -1. The User methods act as the user: they check that the control can respond,
 * update the model as the control would, then call the virtual handler. The wait cursor is
 * counted, so nested scopes switch it only at the outermost begin and end.
 */
#include "ui/dialog.h"

#include <algorithm>
#include <cstddef>

namespace ui {

Dialog::Dialog(Toolkit& toolkit, const DialogLayout& layout)
    : toolkit_(toolkit), model_(layout), caption_(layout.caption) {}

// Ends every wait cursor still counted, so the toolkit's cursor is switched off even when begins
// outnumber ends.
Dialog::~Dialog() {
  while (wait_cursor_ > 0) EndWaitCursor();
}

int Dialog::DoModal() {
  return toolkit_.RunModal(*this);
}

void Dialog::ShowModeless(Dialog& owner) {
  toolkit_.ShowModeless(*this, owner);
}

// An unknown id gets absent_, reset on each call so that nothing written through it carries over
// to the next use; the id is recorded only once.
ControlState& Dialog::Control(int id) {
  if (ControlState* s = model_.Find(id)) return *s;
  if (std::find(missing_ids_.begin(), missing_ids_.end(), id) == missing_ids_.end()) {
    missing_ids_.push_back(id);
  }
  absent_ = ControlState{};
  return absent_;
}

// Records missing ids even though it is const, which is why missing_ids_ is mutable.
const ControlState* Dialog::Lookup(int id) const {
  const ControlState* s = model_.Find(id);
  if (!s && std::find(missing_ids_.begin(), missing_ids_.end(), id) == missing_ids_.end()) {
    missing_ids_.push_back(id);
  }
  return s;
}

// Stays silent before the dialog opens and for ids the model lacks, so writes to absent_ reach no
// toolkit.
void Dialog::Changed(int id) {
  if (open_ && model_.Find(id)) toolkit_.ControlChanged(*this, id);
}

void Dialog::SetText(int id, const std::string& text) {
  Control(id).text = text;
  Changed(id);
}

std::string Dialog::GetText(int id) const {
  const ControlState* s = Lookup(id);
  return s ? s->text : std::string();
}

void Dialog::Enable(int id, bool enabled) {
  Control(id).enabled = enabled;
  Changed(id);
}

bool Dialog::IsEnabled(int id) const {
  const ControlState* s = Lookup(id);
  return s && s->enabled;
}

void Dialog::Show(int id, bool visible) {
  Control(id).visible = visible;
  Changed(id);
}

bool Dialog::IsVisible(int id) const {
  const ControlState* s = Lookup(id);
  return s && s->visible;
}

void Dialog::SetCheck(int id, bool checked) {
  Control(id).checked = checked;
  Changed(id);
}

bool Dialog::IsChecked(int id) const {
  const ControlState* s = Lookup(id);
  return s && s->checked;
}

void Dialog::ClearList(int id) {
  ControlState& c = Control(id);
  c.items.clear();
  c.selection = -1;
  Changed(id);
}

void Dialog::AddItem(int id, const std::string& text) {
  Control(id).items.push_back(text);
  Changed(id);
}

void Dialog::AppendItems(int id, const std::vector<std::string>& items, size_t keep) {
  ControlState& c = Control(id);
  c.items.insert(c.items.end(), items.begin(), items.end());
  // With 3 items, keep 4 and 3 appended, 6 items leave dropped 2; a selection of 3 becomes 1, and
  // a selection of 1 becomes -1 because its item is gone.
  const size_t dropped = c.items.size() > keep ? c.items.size() - keep : 0;
  c.items.erase(c.items.begin(), c.items.begin() + static_cast<std::ptrdiff_t>(dropped));
  if (c.selection >= 0) {
    c.selection = static_cast<size_t>(c.selection) >= dropped
                      ? c.selection - static_cast<int>(dropped)
                      : -1;
  }
  // The toolkit hears of it only when items were added or dropped, and gets the dropped count to
  // trim its own list.
  if (open_ && model_.Find(id) && (!items.empty() || dropped))
    toolkit_.ItemsAppended(*this, id, dropped);
}

int Dialog::ItemCount(int id) const {
  const ControlState* s = Lookup(id);
  return s ? static_cast<int>(s->items.size()) : 0;
}

std::string Dialog::ItemText(int id, int index) const {
  const ControlState* s = Lookup(id);
  if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return {};
  return s->items[index];
}

void Dialog::SetCurSel(int id, int index) {
  ControlState& c = Control(id);
  // An index out of range clears the selection; a drop list's text follows the selected item.
  c.selection = (index >= 0 && index < static_cast<int>(c.items.size())) ? index : -1;
  if (c.layout && c.layout->kind == Kind::kDropList) {
    c.text = c.selection >= 0 ? c.items[c.selection] : std::string();
  }
  Changed(id);
}

int Dialog::GetCurSel(int id) const {
  const ControlState* s = Lookup(id);
  return s ? s->selection : -1;
}

void Dialog::SetProgressRange(int id, int lo, int hi) {
  ControlState& c = Control(id);
  c.range_lo = lo;
  c.range_hi = hi;
  // std::max keeps the clamp bounds ordered when hi is below lo, since std::clamp needs lo <= hi.
  c.pos = std::clamp(c.pos, lo, std::max(lo, hi));
  Changed(id);
}

void Dialog::SetProgressStep(int id, int step) {
  Control(id).step = step;
}

void Dialog::StepProgress(int id) {
  ControlState& c = Control(id);
  // A bar that reaches its end starts again from the beginning, as the common control does.
  c.pos += c.step;
  // With range 0..100, step 10 and pos 95, pos becomes 105, then 0 + 5 - 1 = 4.
  if (c.pos > c.range_hi) c.pos = c.range_lo + (c.pos - c.range_hi) - 1;
  if (c.pos < c.range_lo) c.pos = c.range_lo;
  Changed(id);
}

void Dialog::SetProgressPos(int id, int pos) {
  ControlState& c = Control(id);
  c.pos = std::clamp(pos, c.range_lo, std::max(c.range_lo, c.range_hi));
  Changed(id);
}

int Dialog::ProgressPos(int id) const {
  const ControlState* s = Lookup(id);
  return s ? s->pos : 0;
}

void Dialog::SetCaption(const std::string& caption) {
  caption_ = caption;
  if (open_) toolkit_.CaptionChanged(*this);
}

platform::MbAnswer Dialog::MessageBox(const std::string& text, platform::MbIcon icon,
                                      platform::MbButtons buttons) {
  return toolkit_.Show(text, icon, buttons);
}

void Dialog::SetTimer(int timer_id, int period_ms) {
  toolkit_.StartTimer(*this, timer_id, period_ms);
}

void Dialog::KillTimer(int timer_id) {
  toolkit_.StopTimer(*this, timer_id);
}

void Dialog::EndDialog(int result) {
  toolkit_.EndModal(*this, result);
}

void Dialog::BeginWaitCursor() {
  // Only the first begin and the last end reach the toolkit; EndWaitCursor ignores an end without
  // a begin.
  if (wait_cursor_++ == 0) toolkit_.SetWaitCursor(true);
}

void Dialog::EndWaitCursor() {
  if (wait_cursor_ > 0 && --wait_cursor_ == 0) toolkit_.SetWaitCursor(false);
}

void Dialog::SetCapture() {
  toolkit_.SetCapture(this);
}

void Dialog::ReleaseCapture() {
  toolkit_.SetCapture(nullptr);
}

void Dialog::Refresh() {
  if (open_) toolkit_.Refresh(*this);
}

bool Dialog::UserClick(int id) {
  ControlState* c = model_.Find(id);
  // Unknown, disabled or hidden controls ignore the click and call no handler.
  if (!c || !c->enabled || !c->visible) return false;
  switch (c->layout->kind) {
    case Kind::kCheckBox:
      c->checked = !c->checked;
      Changed(id);
      break;
    case Kind::kRadioButton:
      model_.CheckRadio(id);
      for (int other : model_.RadioGroup(id)) Changed(other);
      break;
    case Kind::kPushButton:
    case Kind::kDefPushButton:
      break;
    // Edits, lists and other kinds are not clickable and get no handler.
    default:
      return false;
  }
  // OK and Cancel go to their own handlers instead of OnClicked, so that overriding OnOK or
  // OnCancel catches a click.
  if (id == kIdOk) {
    OnOK();
  } else if (id == kIdCancel) {
    OnCancel();
  } else {
    OnClicked(id);
  }
  return true;
}

namespace {
bool UserEditable(const ControlState* c) {
  return c && c->enabled && c->visible && c->layout->kind == Kind::kEdit &&
         !(c->layout->style & kReadOnly);
}
}  // namespace

bool Dialog::UserType(int id, const std::string& text) {
  ControlState* c = model_.Find(id);
  if (!UserEditable(c)) return false;
  // The typed text passes the model's filter before it is stored, so OnEditChange sees the
  // filtered text.
  c->text = model_.FilterTyped(id, text);
  Changed(id);
  OnEditChange(id);
  return true;
}

bool Dialog::UserSelect(int id, int index) {
  ControlState* c = model_.Find(id);
  if (!c || !c->enabled || !c->visible) return false;
  if (c->layout->kind != Kind::kDropList && c->layout->kind != Kind::kListBox) return false;
  // An index outside the list is rejected with no change and no handler call.
  if (index < 0 || index >= static_cast<int>(c->items.size())) return false;
  c->selection = index;
  if (c->layout->kind == Kind::kDropList) c->text = c->items[index];
  Changed(id);
  OnSelChange(id);
  return true;
}

}  // namespace ui
