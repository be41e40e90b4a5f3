// Every dialog table is reachable by its id and is internally sound.
#include <gtest/gtest.h>

#include <set>

#include "resources/dialogs.h"
#include "resources/strings.h"

namespace res {
namespace {

TEST(Resources, EveryDialogIsFoundByItsIdAndHasUniqueControlIds) {
  // The dialogs the program opens: each must be found, whatever else the scan of ids 0 to 999
  // turns up.
  const std::set<int> kProgramDialogs = {100, 102, 111, 133, 134, 142, 143, 146,
                                         177, 180, 181, 183, 186, 210, 220};
  int found = 0;
  // Only ids below 1000 are scanned, so a dialog numbered 1000 or higher is not checked by this
  // loop.
  for (int id = 0; id < 1000; ++id) {
    const ui::DialogLayout* layout = FindDialog(id);
    if (!layout) continue;
    ++found;
    EXPECT_EQ(layout->id, id);
    EXPECT_FALSE(layout->caption.empty()) << id;
    std::set<int> ids;
    for (const ui::ControlLayout& c : layout->controls) {
      // Static controls all share one id, so they are left out of the uniqueness check.
      if (c.id == ui::kStaticId) continue;
      EXPECT_TRUE(ids.insert(c.id).second) << "dialog " << id << " repeats control " << c.id;
      EXPECT_GE(c.rect.x, 0) << id << "/" << c.id;
      // Only the horizontal extent is checked: a control at x 200 and 60 wide fails in a dialog
      // 250 wide, since 260 exceeds 250.
      EXPECT_LE(c.rect.x + c.rect.w, layout->width) << "dialog " << id << " control " << c.id;
    }
  }
  for (int id : kProgramDialogs) EXPECT_NE(FindDialog(id), nullptr) << id;
  EXPECT_GE(found, static_cast<int>(kProgramDialogs.size()));
}

TEST(Resources, QuotedStringsAreThere) {
  EXPECT_EQ(LoadString(101), "&About Velmor...");
  EXPECT_EQ(LoadString(117), "Password is not valid!");
  // Takes the last two characters; text 122 must keep its trailing double blank exactly.
  EXPECT_EQ(LoadString(122).substr(LoadString(122).size() - 2), "  ");  // ends with two blanks
  EXPECT_EQ(LoadString(999), "");
}

}  // namespace
}  // namespace res
