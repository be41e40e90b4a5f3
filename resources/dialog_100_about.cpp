/*
 * Builds the about box's layout on the first call and returns that same static object afterwards:
 * dialog 100, 200 by 62 units, two caption lines (the first carrying the version), and OK as the
 * default button.
 */
#include "resources/dialogs.h"
#include "velmor_version.h"

namespace res {

const ui::DialogLayout& AboutDialog() {
  static const ui::DialogLayout kLayout{
      100,
      "About Velmor",
      200,
      62,
      {
          {ui::kStaticId, ui::Kind::kStatic, "Velmor Version " VELMOR_VERSION, {40, 10, 119, 8}},
          {ui::kStaticId,
           ui::Kind::kStatic,
           "Service software for thermal mass flow sensors",
           {40, 24, 150, 8}},
          {ui::kIdOk, ui::Kind::kDefPushButton, "OK", {143, 41, 50, 14}},
      }};
  return kLayout;
}

}  // namespace res
