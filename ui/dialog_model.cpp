/*
 * Keeps the live state of one dialog's controls, built from its resource table. The constructor
 * keys controls by id and keeps kStaticId labels in table order in `statics_`; All walks the table
 * again to merge both back into resource order. RadioGroup finds groups from that order,
 * CheckRadio uses it, and FilterTyped applies an edit's digit and length limits.
 */
#include "ui/dialog_model.h"

#include <cctype>

namespace ui {

const char* KindName(Kind k) {
  switch (k) {
    case Kind::kPushButton:
      return "button";
    case Kind::kDefPushButton:
      return "button";
    case Kind::kCheckBox:
      return "checkbox";
    case Kind::kRadioButton:
      return "radio";
    case Kind::kEdit:
      return "edit";
    case Kind::kStatic:
      return "static";
    case Kind::kGroupBox:
      return "group";
    case Kind::kDropList:
      return "droplist";
    case Kind::kListBox:
      return "listbox";
    case Kind::kProgress:
      return "progress";
  }
  return "?";
}

// The model points at `layout` and every state points into its controls vector, so both must
// outlive the model and the vector must not be resized.
DialogModel::DialogModel(const DialogLayout& layout) : layout_(&layout) {
  for (const auto& c : layout.controls) {
    ControlState s;
    s.layout = &c;
    s.text = std::string(c.text);
    s.enabled = !(c.style & kDisabled);
    s.visible = !(c.style & kHidden);
    if (c.id == kStaticId) {
      statics_.push_back(s);
    } else {
      // A duplicate id overwrites the earlier state, so only the last control with that id is
      // kept.
      controls_[c.id] = s;
    }
  }
}

ControlState* DialogModel::Find(int id) {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : &it->second;
}

const ControlState* DialogModel::Find(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : &it->second;
}

std::vector<const ControlState*> DialogModel::All() const {
  std::vector<const ControlState*> out;
  size_t next_static = 0;
  for (const auto& c : layout_->controls) {
    if (c.id == kStaticId) {
      out.push_back(&statics_[next_static++]);
    } else if (const ControlState* s = Find(c.id); s && s->layout == &c) {
      out.push_back(s);
    }
  }
  return out;
}

std::vector<int> DialogModel::RadioGroup(int id) const {
  // A group is a run of radio buttons in resource order; a radio marked kGroupStart or any other
  // kind of control begins a new run.
  std::vector<int> group;
  bool found = false;
  for (const auto& c : layout_->controls) {
    bool radio = c.kind == Kind::kRadioButton;
    if (!radio || (c.style & kGroupStart)) {
      if (found) break;
      group.clear();
      if (!radio) continue;
    }
    group.push_back(c.id);
    if (c.id == id) found = true;
  }
  // An id outside every radio run, or not a radio at all, gives an empty group, and CheckRadio
  // then changes nothing.
  if (!found) group.clear();
  return group;
}

void DialogModel::CheckRadio(int id) {
  for (int other : RadioGroup(id)) {
    if (ControlState* s = Find(other)) s->checked = (other == id);
  }
}

std::string DialogModel::FilterTyped(int id, const std::string& typed) const {
  const ControlState* s = Find(id);
  if (!s) return typed;
  std::string out;
  for (char ch : typed) {
    if ((s->layout->style & kDigitsOnly) && !std::isdigit(static_cast<unsigned char>(ch))) continue;
    out.push_back(ch);
  }
  // Example: max_length 4 and "12a345" typed into a digits-only edit gives "12345", then "1234".
  if (s->layout->max_length > 0 && static_cast<int>(out.size()) > s->layout->max_length) {
    out.resize(s->layout->max_length);
  }
  return out;
}

}  // namespace ui
