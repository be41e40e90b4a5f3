/*
 * Checks the SHA-256 helper against reference digests and the service-password dialog: which typed
 * text and which button it accepts, that it clears the caller's field, and that its entry is
 * masked.
 */
#include <gtest/gtest.h>

#include "app/password_dlg.h"
#include "app/sha256.h"
#include "resources/password_ids.h"
#include "testing/app_world.h"

namespace app {
namespace {

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // Longer than one block.
  EXPECT_EQ(Sha256Hex(std::string(200, 'a')),
            "c2a908d98f5df987ade41b5fce213067efbcc21ef2240212a41e54b5e7c28ae5");
}

struct PasswordCase {
  const char* typed;
  bool ok_button;
  bool accepted;
};

class PasswordDialog : public ::testing::TestWithParam<PasswordCase> {};

// The scripted step is set before DoModal and acts on the topmost dialog, so it types and clicks
// while the modal loop runs; the field starts as "old" to show that OK wipes it.
TEST_P(PasswordDialog, AcceptsOnlyTheServicePasswordConfirmedWithOk) {
  vtest::AppWorld w;
  std::array<char, 20> field{'o', 'l', 'd'};
  CPassword dlg(w.toolkit, w.context.service_password_sha256, field);
  w.Step([&](ui::HeadlessToolkit& t) {
    t.Topmost()->UserType(res::password::kPassword, GetParam().typed);
    t.Topmost()->UserClick(GetParam().ok_button ? ui::kIdOk : ui::kIdCancel);
  });
  dlg.DoModal();
  EXPECT_EQ(dlg.accepted, GetParam().accepted);
  EXPECT_TRUE(dlg.missing_ids().empty());
  if (GetParam().ok_button) {
    // The caller's field, which is saved in velmor.ini, never receives the password.
    EXPECT_EQ(field, (std::array<char, 20>{}));
  }
}

// Only the exact text with OK is accepted: empty text, a changed case or a trailing space fails,
// and Cancel fails even with the right text.
INSTANTIATE_TEST_SUITE_P(Cases, PasswordDialog,
                         ::testing::Values(PasswordCase{"pavo", true, true},
                                           PasswordCase{"", true, false},
                                           PasswordCase{"Pavo", true, false},
                                           PasswordCase{"pavo ", true, false},
                                           PasswordCase{"pavo", false, false}));

// The password edit exists in the dialog's model and its style has the kPassword bit, which masks
// what is typed.
TEST(PasswordDialogLayout, TheEntryIsMasked) {
  vtest::AppWorld w;
  std::array<char, 20> field{};
  CPassword dlg(w.toolkit, w.context.service_password_sha256, field);
  const ui::ControlState* edit = dlg.model().Find(res::password::kPassword);
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->layout->style & ui::kPassword);
  EXPECT_EQ(dlg.Caption(), "Password");
}

}  // namespace
}  // namespace app
