#pragma once
// Control ids of the network port dialog (dialog 250, our own): a serial device server's port
// behind the COM name chosen in the properties dialog.
namespace res::network_port {

constexpr int kDialogId = 250;
constexpr int kHost = 1002;
constexpr int kPort = 1003;
constexpr int kRaw = 1004;
constexpr int kRfc2217 = 1005;

}  // namespace res::network_port
