/*
 * Builds the client's Telnet bytes for RFC 2217 COM port control and parses the other end's
 * stream. EscapeData, ComPortCommand and LineSettingsCommands compose outgoing frames.
 * Decoder::Feed is a byte-at-a-time state machine whose state persists between calls, so a command
 * split across reads is finished on the next Feed. Negotiate answers WILL, WONT, DO and DONT from
 * we_will_ and we_do_, which a client's constructor presets to match OpeningNegotiation, and keeps
 * com_port_agreed_ current.
 */
#include "platform/telnet_com_port.h"

namespace platform::telnet {

namespace {

// The options each end takes part in: both make the stream binary and suppress go-ahead both
// ways; the client does COM port control, and the server lets it.
bool WeOffer(Role role, uint8_t option) {
  // COM port is offered only by a client; a server asked DO COM-PORT answers WONT.
  return option == kOptionBinary || option == kOptionSuppressGoAhead ||
         (role == Role::kClient && option == kOptionComPort);
}
// COM port is accepted only by a server; a client told WILL COM-PORT answers DONT.
bool WeAccept(Role role, uint8_t option) {
  return option == kOptionBinary || option == kOptionSuppressGoAhead ||
         (role == Role::kServer && option == kOptionComPort);
}

void Append(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) {
  out.insert(out.end(), bytes);
}

}  // namespace

// The reserve covers input without 0xFF; each 0xFF adds one byte. Example: {0x41, 0xFF} becomes
// {0x41, 0xFF, 0xFF}. A non-positive len gives an empty vector.
std::vector<uint8_t> EscapeData(const uint8_t* data, int len) {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(len > 0 ? len : 0));
  for (int i = 0; i < len; ++i) {
    out.push_back(data[i]);
    if (data[i] == kIac) out.push_back(kIac);
  }
  return out;
}

std::vector<uint8_t> OpeningNegotiation() {
  return {kIac, kWill, kOptionBinary,          kIac, kDo, kOptionBinary,
          kIac, kWill, kOptionSuppressGoAhead, kIac, kDo, kOptionSuppressGoAhead,
          kIac, kWill, kOptionComPort};
}

std::vector<uint8_t> ComPortCommand(uint8_t command, const std::vector<uint8_t>& value) {
  std::vector<uint8_t> out{kIac, kSb, kOptionComPort, command};
  // Escaping doubles any 0xFF inside the value, for instance a baud byte, so the server does not
  // read it as IAC.
  const std::vector<uint8_t> escaped = EscapeData(value.data(), static_cast<int>(value.size()));
  out.insert(out.end(), escaped.begin(), escaped.end());
  Append(out, {kIac, kSe});
  return out;
}

std::vector<uint8_t> LineSettingsCommands(const SerialSettings& s) {
  // The baud rate goes as four bytes, most significant first: 9600 = 0x00002580 gives {0x00, 0x00,
  // 0x25, 0x80}.
  const uint32_t baud = static_cast<uint32_t>(s.baud);
  std::vector<uint8_t> out = ComPortCommand(
      kSetBaudRate, {static_cast<uint8_t>(baud >> 24), static_cast<uint8_t>(baud >> 16),
                     static_cast<uint8_t>(baud >> 8), static_cast<uint8_t>(baud)});
  auto add = [&out](uint8_t command, uint8_t value) {
    const std::vector<uint8_t> c = ComPortCommand(command, {value});
    out.insert(out.end(), c.begin(), c.end());
  };
  // Any data size other than 7 is sent as 8.
  add(kSetDataSize, static_cast<uint8_t>(s.data_bits == 7 ? 7 : 8));
  // RFC 2217 parity: 1 none, 2 odd, 3 even.
  add(kSetParity, s.parity == Parity::kOdd ? 2 : s.parity == Parity::kEven ? 3 : 1);
  // Any stop-bit count other than 2 is sent as 1.
  add(kSetStopSize, static_cast<uint8_t>(s.stop_bits == 2 ? 2 : 1));
  add(kSetControl, kControlNoFlowControl);
  return out;
}

// A server starts with every flag false and waits for the client's requests.
Decoder::Decoder(Role role) : role_(role) {
  if (role == Role::kServer) return;
  // The opening negotiation has gone out: a server's DO or WILL for these confirms it.
  for (uint8_t option : {kOptionBinary, kOptionSuppressGoAhead, kOptionComPort})
    we_will_[option] = true;
  // COM port is left out of we_do_ because the client only sent WILL for it.
  for (uint8_t option : {kOptionBinary, kOptionSuppressGoAhead}) we_do_[option] = true;
}

// An option already in force gets no reply, which keeps two ends from echoing each other. An
// unsupported option is refused each time it is requested.
void Decoder::Negotiate(uint8_t verb, uint8_t option, std::vector<uint8_t>& answers) {
  switch (verb) {
    case kDo:
      if (!WeOffer(role_, option)) {
        Append(answers, {kIac, kWont, option});
      } else if (!we_will_[option]) {
        we_will_[option] = true;
        Append(answers, {kIac, kWill, option});
      }
      // Agreement is set on every DO COM-PORT, even when WILL was already in force from the
      // constructor's preset, which is the normal case.
      if (option == kOptionComPort && role_ == Role::kClient) com_port_agreed_ = true;
      break;
    case kWill:
      if (!WeAccept(role_, option)) {
        Append(answers, {kIac, kDont, option});
      } else if (!we_do_[option]) {
        we_do_[option] = true;
        Append(answers, {kIac, kDo, option});
      }
      if (option == kOptionComPort && role_ == Role::kServer) com_port_agreed_ = true;
      break;
    // A refusal or an end is taken as it is; it is never argued with.
    case kDont:
      we_will_[option] = false;
      if (option == kOptionComPort && role_ == Role::kClient) com_port_agreed_ = false;
      break;
    case kWont:
      we_do_[option] = false;
      if (option == kOptionComPort && role_ == Role::kServer) com_port_agreed_ = false;
      break;
    default:
      break;
  }
}

void Decoder::Feed(const uint8_t* bytes, int len, std::vector<uint8_t>& data,
                   std::vector<uint8_t>& answers, std::vector<ServerReport>& reports) {
  for (int i = 0; i < len; ++i) {
    const uint8_t b = bytes[i];
    switch (state_) {
      case State::kData:
        if (b == kIac)
          state_ = State::kIac;
        else
          data.push_back(b);
        break;
      case State::kIac:
        // IAC IAC stands for one literal 0xFF data byte.
        if (b == kIac) {
          data.push_back(kIac);
          state_ = State::kData;
        } else if (b == kWill || b == kWont || b == kDo || b == kDont) {
          verb_ = b;
          state_ = State::kOption;
        } else if (b == kSb) {
          sub_.clear();
          state_ = State::kSub;
        } else {
          state_ = State::kData;  // NOP, go-ahead, break and the like carry nothing for the line
        }
        break;
      case State::kOption:
        // The option byte completes a three-byte command. Replies only go into `answers`; sending
        // them is the caller's job.
        Negotiate(verb_, b, answers);
        state_ = State::kData;
        break;
      case State::kSub:
        if (b == kIac)
          state_ = State::kSubIac;
        else if (sub_.size() < kMaxSubnegotiation)
          sub_.push_back(b);
        break;
      case State::kSubIac:
        // Example: IAC SB 44 101 0 0 37 128 IAC SE yields report {101, {0, 0, 37, 128}}. A body
        // shorter than two bytes, or one for another option, yields nothing.
        if (b == kIac) {
          if (sub_.size() < kMaxSubnegotiation) sub_.push_back(kIac);
          state_ = State::kSub;
        } else {
          // IAC SE ends it; any other command there ends a malformed one the same way.
          if (sub_.size() >= 2 && sub_[0] == kOptionComPort)
            reports.push_back(ServerReport{sub_[1], {sub_.begin() + 2, sub_.end()}});
          sub_.clear();
          state_ = State::kData;
        }
        break;
    }
  }
}

}  // namespace platform::telnet
