#pragma once
// A dialog's layout as a resource table: what both backends build their controls from.
#include <cstdint>
#include <string_view>
#include <vector>

namespace ui {

enum class Kind {
  kPushButton,
  kDefPushButton,
  kCheckBox,
  kRadioButton,
  kEdit,
  kStatic,
  kGroupBox,
  kDropList,  // drop-down list
  kListBox,
  kProgress,
};

// Initial style bits of a control.
enum Style : uint32_t {
  kDisabled = 1u << 0,
  kHidden = 1u << 1,
  kReadOnly = 1u << 2,
  kDigitsOnly = 1u << 3,
  kPassword = 1u << 4,    // the edit masks what is typed
  kGroupStart = 1u << 5,  // a radio button that starts a new group
  kMultiLine = 1u << 6,
  // A list box of columns: each item's columns are separated by tabs, and so are the column
  // headings in the control's text.
  kColumns = 1u << 7,
  // Shown in the fixed-pitch font (columns of hexadecimal bytes line up).
  kFixedPitch = 1u << 8,
  // In a resizable dialog: where a control goes when the window is made larger than its table.
  kGrowRight = 1u << 9,     // its right edge follows the window's (it gets wider)
  kGrowDown = 1u << 10,     // its bottom edge follows the window's (it gets taller)
  kFollowRight = 1u << 11,  // it moves right with the window's right edge
  kFollowDown = 1u << 12,   // it moves down with the window's bottom edge
  // A list of traffic lines ("TICK CHANNEL > BYTES ..."): each line is coloured by its direction.
  kDirectionColours = 1u << 13,
};

// Position and size in dialog units (a dialog unit is about 1.5 px across and 1.6 px down).
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

constexpr int kStaticId = -1;  // labels nobody addresses
// Standard command ids of the OK and Cancel buttons.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

struct ControlLayout {
  int id;
  Kind kind;
  std::string_view text;
  Rect rect;
  uint32_t style = 0;
  int max_length = 0;  // edits: 0 means no limit
};

struct DialogLayout {
  int id;
  std::string_view caption;
  int width;
  int height;
  std::vector<ControlLayout> controls;
  bool system_menu_about = false;  // window menu with the About entry
  // The user may make the window larger than its table (never smaller); the controls' kGrow and
  // kFollow styles say where they go.
  bool resizable = false;
};

const char* KindName(Kind k);

}  // namespace ui
