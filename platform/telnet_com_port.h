#pragma once
// The Telnet side of a serial device server's COM port control (RFC 2217), as pure functions and
// a byte-fed decoder, apart from any socket: what the client sends to negotiate and to set the
// remote line, how data bytes are escaped, and how the server's stream splits into data,
// answers to its negotiation and its reports.
#include <cstdint>
#include <vector>

#include "platform/serial_port.h"

namespace platform::telnet {

inline constexpr uint8_t kIac = 255;
inline constexpr uint8_t kDont = 254;
inline constexpr uint8_t kDo = 253;
inline constexpr uint8_t kWont = 252;
inline constexpr uint8_t kWill = 251;
inline constexpr uint8_t kSb = 250;
inline constexpr uint8_t kSe = 240;

inline constexpr uint8_t kOptionBinary = 0;
inline constexpr uint8_t kOptionSuppressGoAhead = 3;
inline constexpr uint8_t kOptionComPort = 44;

// COM port control commands of the client; the server answers each with the command + 100.
inline constexpr uint8_t kSetBaudRate = 1;
inline constexpr uint8_t kSetDataSize = 2;
inline constexpr uint8_t kSetParity = 3;
inline constexpr uint8_t kSetStopSize = 4;
inline constexpr uint8_t kSetControl = 5;
inline constexpr uint8_t kPurgeData = 12;
inline constexpr uint8_t kServerOffset = 100;

// Values of SET-CONTROL and PURGE-DATA used here.
inline constexpr uint8_t kControlNoFlowControl = 1;
inline constexpr uint8_t kControlDtrOn = 8;
inline constexpr uint8_t kControlDtrOff = 9;
inline constexpr uint8_t kControlRtsOn = 11;
inline constexpr uint8_t kControlRtsOff = 12;
inline constexpr uint8_t kPurgeReceive = 1;
inline constexpr uint8_t kPurgeTransmit = 2;
inline constexpr uint8_t kPurgeBoth = 3;

// Data bytes as they go on the Telnet stream: each 0xFF doubled.
std::vector<uint8_t> EscapeData(const uint8_t* data, int len);
// The client's opening: it will do binary transmission both ways, suppress go-ahead and COM port
// control (the server's DO COM-PORT-OPTION answers it).
std::vector<uint8_t> OpeningNegotiation();
// IAC SB COM-PORT-OPTION command value... IAC SE, the value escaped.
std::vector<uint8_t> ComPortCommand(uint8_t command, const std::vector<uint8_t>& value);
// The four commands that set the remote line as `settings` say, baud rate first.
std::vector<uint8_t> LineSettingsCommands(const SerialSettings& settings);

// A report of the server inside COM-PORT-OPTION (answers carry the command + 100).
struct ServerReport {
  uint8_t command = 0;
  std::vector<uint8_t> value;
  friend bool operator==(const ServerReport&, const ServerReport&) = default;
};

// Splits the other end's stream, fed in any pieces, into the data bytes of the line, the answers
// the client owes to the server's negotiation, and the server's COM port reports. Options this
// client does not know are refused once (WONT / DONT); a request for a state already in force is
// not answered again, so two ends that both follow that rule cannot loop.
enum class Role : uint8_t { kClient, kServer };

class Decoder {
 public:
  // A client has sent OpeningNegotiation(); a server (the virtual sensor's) waits for the client.
  explicit Decoder(Role role = Role::kClient);
  // Appends the data bytes to `data`, the answers to `answers`, the reports to `reports`.
  void Feed(const uint8_t* bytes, int len, std::vector<uint8_t>& data,
            std::vector<uint8_t>& answers, std::vector<ServerReport>& reports);
  // COM port control is agreed: a client saw DO COM-PORT-OPTION, a server WILL COM-PORT-OPTION.
  bool ComPortAgreed() const { return com_port_agreed_; }

 private:
  enum class State : uint8_t { kData, kIac, kOption, kSub, kSubIac };
  void Negotiate(uint8_t verb, uint8_t option, std::vector<uint8_t>& answers);
  Role role_;
  State state_ = State::kData;
  uint8_t verb_ = 0;
  std::vector<uint8_t> sub_;
  // Per option: what this end does (WILL in force) and what it asked the server to do (DO).
  bool we_will_[256] = {};
  bool we_do_[256] = {};
  bool com_port_agreed_ = false;
};

// Longest subnegotiation kept; the rest of a longer one is dropped (it is no report of ours).
inline constexpr size_t kMaxSubnegotiation = 64;

}  // namespace platform::telnet
