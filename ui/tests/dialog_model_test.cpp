/*
 * Checks DialogModel as built from the sample resource table: lookup by id, resource order, radio
 * groups with exclusive checking, and per-control filtering of typed text. It also checks that
 * LenientInt and LenientDouble read the longest leading number and fall back to zero.
 */
#include "ui/dialog_model.h"

#include <gtest/gtest.h>

#include "ui/tests/test_dialog.h"

namespace ui {
namespace {

TEST(DialogModel, InitialStateComesFromTheResourceTable) {
  DialogModel m(test::SampleLayout());
  EXPECT_TRUE(m.Find(10)->enabled);
  EXPECT_FALSE(m.Find(11)->enabled);
  EXPECT_FALSE(m.Find(20)->visible);
  EXPECT_EQ(m.Find(17)->text, "fixed");
  // Controls without an id cannot be reached through Find, which returns null for kStaticId.
  EXPECT_EQ(m.Find(kStaticId), nullptr);
  // Labels without an id still appear, in resource order.
  EXPECT_EQ(m.All().size(), test::SampleLayout().controls.size());
  EXPECT_EQ(m.All()[10]->text, "Label");
}

TEST(DialogModel, RadioGroupsEndAtAGroupStartOrAnotherKindOfControl) {
  DialogModel m(test::SampleLayout());
  EXPECT_EQ(m.RadioGroup(13), (std::vector<int>{13, 14}));
  EXPECT_EQ(m.RadioGroup(14), (std::vector<int>{13, 14}));
  EXPECT_EQ(m.RadioGroup(15), (std::vector<int>{15}));
  EXPECT_TRUE(m.RadioGroup(10).empty());
  m.CheckRadio(13);
  m.CheckRadio(15);
  // Checking 14 clears 13, its group partner, but 15 stays checked because its group ended at 14.
  m.CheckRadio(14);
  EXPECT_FALSE(m.Find(13)->checked);
  EXPECT_TRUE(m.Find(14)->checked);
  EXPECT_TRUE(m.Find(15)->checked);
}

TEST(DialogModel, TypedTextKeepsDigitsOnlyAndTheMaximumLength) {
  DialogModel m(test::SampleLayout());
  // Only the digits 12345 are kept, and the field's length limit keeps the first four of them.
  EXPECT_EQ(m.FilterTyped(16, "1a2b3c4d5"), "1234");
  EXPECT_EQ(m.FilterTyped(16, ""), "");
  EXPECT_EQ(m.FilterTyped(17, "any text at all"), "any text at all");
}

}  // namespace
}  // namespace ui

#include "ui/number_text.h"

namespace ui {
namespace {

TEST(NumberText, TheLongestLeadingNumberCountsAndTextReadsAsZero) {
  EXPECT_EQ(LenientInt("17"), 17);
  EXPECT_EQ(LenientInt("  42abc"), 42);
  EXPECT_EQ(LenientInt("-3"), -3);
  EXPECT_EQ(LenientInt("abc"), 0);
  EXPECT_EQ(LenientInt(""), 0);
  // The value overflows a 32-bit int and is clamped to INT32_MAX.
  EXPECT_EQ(LenientInt("99999999999999"), INT32_MAX);
  EXPECT_DOUBLE_EQ(LenientDouble("1.5bar"), 1.5);
  EXPECT_DOUBLE_EQ(LenientDouble(".25"), 0.25);
  // LenientDouble stops at the comma and gives 1.0; LenientDoubleComma takes the comma as the
  // decimal point.
  EXPECT_DOUBLE_EQ(LenientDouble("1,5"), 1.0);
  EXPECT_DOUBLE_EQ(LenientDoubleComma("1,5"), 1.5);
  EXPECT_DOUBLE_EQ(LenientDouble("nan"), 0.0);
  EXPECT_DOUBLE_EQ(LenientDouble("inf"), 0.0);
  EXPECT_DOUBLE_EQ(LenientDouble("0x10"), 0.0);
  EXPECT_DOUBLE_EQ(LenientDouble("-2e3"), -2000.0);
}

}  // namespace
}  // namespace ui
