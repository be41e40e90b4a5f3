#pragma once
// The live state of one dialog's controls, kept apart from any toolkit: the headless backend is
// just this model, the Qt backend mirrors it into widgets.
#include <map>
#include <string>
#include <vector>

#include "ui/dialog_layout.h"

namespace ui {

struct ControlState {
  const ControlLayout* layout = nullptr;
  std::string text;
  bool enabled = true;
  bool visible = true;
  bool checked = false;
  std::vector<std::string> items;
  int selection = -1;
  int range_lo = 0, range_hi = 100, step = 10, pos = 0;  // progress bars
};

class DialogModel {
 public:
  explicit DialogModel(const DialogLayout& layout);

  const DialogLayout& layout() const { return *layout_; }
  // Controls with their own id; labels with kStaticId are kept in order in `statics`.
  ControlState* Find(int id);
  const ControlState* Find(int id) const;
  // Every control in resource order.
  std::vector<const ControlState*> All() const;

  // Checks a radio button and clears the others of its group.
  void CheckRadio(int id);
  // The ids of the radio group that `id` belongs to.
  std::vector<int> RadioGroup(int id) const;
  // The text an edit gets when the user types `typed`: digits-only edits drop other characters,
  // and the maximum length cuts the rest.
  std::string FilterTyped(int id, const std::string& typed) const;

 private:
  const DialogLayout* layout_;
  std::map<int, ControlState> controls_;
  std::vector<ControlState> statics_;
};

}  // namespace ui
