/*
 * Runs one structured request as a complete exchange: it checks the sizes, encodes and envelopes
 * the body, exchanges with the sensor up to twice, validates the reply envelope and reads the
 * status byte. On success it copies the reply data to the caller. StructuredRead and
 * StructuredWrite wrap it for a table command and an optional payload; a refusal's error word is
 * kept in ctx.structured.last_error.
 */
#include "device/structured_transaction.h"

#include <algorithm>
#include <cstring>

#include "device/device_float.h"
#include "device/result_codes.h"

namespace device {

Result StructuredTransaction(DeviceContext& ctx, const StructuredRequest& request, uint8_t* out,
                             int out_length) {
  const int body_length = request.BodyLength();
  const int reply_body = request.ReplyBodyLength();
  // The expected reply length comes from the command table. A cut-off read, for example, has 4
  // data bytes, a 5-byte reply body and a 9-byte envelope.
  const int reply_length = reply_body + kEnvelopeOverhead;
  if (request.payload_length < 0 || request.payload_length > kStructuredPayloadMax ||
      request.reply_data < 0 || reply_length > kStructuredReplyBufferSize) {
    return kTooLong;
  }

  uint8_t frame[kStructuredRequestBufferSize];
  uint8_t body[kStructuredRequestBufferSize];
  EncodeStructuredBody(request, body);
  const int frame_length =
      BuildEnvelope(ctx.structured.unit_address, body, body_length, frame, sizeof frame);
  if (frame_length == 0) return kTooLong;

  uint8_t reply[kStructuredReplyBufferSize];
  Result code = kTransportNoReply;
  // Both transport failures and invalid envelopes get one more attempt. A valid envelope carrying
  // a refusal status is not retried.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Clearing the buffer keeps bytes from a failed first attempt out of the second attempt's
    // envelope check.
    std::memset(reply, 0, sizeof reply);
    code = PassedOn(transport::StructuredExchange(ctx.transport, frame, reply,
                                                  static_cast<uint16_t>(frame_length),
                                                  static_cast<uint16_t>(reply_length)));
    if (code == kOk) code = CheckEnvelope(reply, reply_length, ctx.structured.unit_address);
    if (code == kOk) break;
  }
  if (code != kOk) return code;

  const uint8_t status = reply[2];
  // Status 0x3F carries a four-byte error word right after the status byte; 0x3E is the only
  // accepted status.
  if (status == 0x3F) {
    ctx.structured.last_error = ReadU32(reply + 3);
    return kStructuredRefused;
  }
  if (status != 0x3E) return kStructuredRefused;

  const int data = reply_body - 1;
  // Reply data beyond out_length is dropped. Writes pass a null `out` and a length of 0, so
  // nothing is copied.
  const int copy = std::min(data, out_length);
  if (copy > 0 && out != nullptr) std::memcpy(out, reply + 3, copy);
  return kOk;
}

Result StructuredRead(DeviceContext& ctx, const StructuredCommand& command, uint8_t* out,
                      int out_length, const uint8_t* payload) {
  return StructuredTransaction(ctx, MakeStructuredRequest(command, payload), out, out_length);
}

Result StructuredWrite(DeviceContext& ctx, const StructuredCommand& command,
                       const uint8_t* payload) {
  return StructuredTransaction(ctx, MakeStructuredRequest(command, payload), nullptr, 0);
}

}  // namespace device
