/*
 * Lays out the network port dialog: host name, TCP port, and a choice between raw TCP and RFC 2217
 * modes.
 */
#include "resources/dialogs.h"
#include "resources/network_port_ids.h"

namespace res {

const ui::DialogLayout& NetworkPortDialog() {
  using namespace network_port;
  using ui::Kind;
  using ui::kStaticId;
  // The host edit takes any characters, with 253 after its flags. The port edit takes digits only,
  // and 65535, the largest TCP port, has five digits to match its 5. Raw opens the two-button
  // radio set.
  static const ui::DialogLayout kLayout{
      kDialogId,
      "Network port",
      240,
      112,
      {
          {kStaticId, Kind::kStatic, "Host", {10, 12, 46, 8}},
          {kHost, Kind::kEdit, "", {60, 10, 170, 12}, 0, 253},
          {kStaticId, Kind::kStatic, "TCP port", {10, 30, 46, 8}},
          {kPort, Kind::kEdit, "", {60, 28, 40, 12}, ui::kDigitsOnly, 5},
          {kStaticId, Kind::kGroupBox, "Mode", {7, 46, 226, 38}},
          {kRaw,
           Kind::kRadioButton,
           "Raw TCP (bytes as on the line)",
           {14, 58, 200, 10},
           ui::kGroupStart},
          {kRfc2217,
           Kind::kRadioButton,
           "RFC 2217 (the program sets the remote line)",
           {14, 70, 210, 10}},
          {ui::kIdOk, Kind::kDefPushButton, "OK", {126, 91, 50, 14}},
          {ui::kIdCancel, Kind::kPushButton, "Cancel", {183, 91, 50, 14}},
      }};
  // Every call returns the same static table.
  return kLayout;
}

}  // namespace res
