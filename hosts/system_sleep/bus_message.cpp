/*
 * Checks the first message of a D-Bus stream in stages: the fixed header, the lengths it gives,
 * the header fields, and last the boolean body of the one signal looked for. A MarshalReader is a
 * cursor whose `end` is moved as each stage learns how far it may read. A message that is whole
 * but of no interest still comes back as Message with its length, so that a caller can step over
 * it.
 */
#include "hosts/system_sleep/bus_message.h"

#include <cstdint>

namespace {

// Four single bytes (byte order, type, flags, version) and three uint32s (body length, serial,
// fields length): 4 + 3 * 4 = 16.
constexpr std::size_t kFixedHeader = 16;
constexpr unsigned char kSignalType = 4;

// The header fields the notice is told by.
constexpr unsigned char kPathField = 1;
constexpr unsigned char kInterfaceField = 2;
constexpr unsigned char kMemberField = 3;
constexpr unsigned char kDestinationField = 6;
constexpr unsigned char kSignatureField = 8;

// Reads marshalled values from one message, each at its alignment from the
// message's start, never past `end`.
struct MarshalReader {
  // The text handed out by string and signature points into these bytes, so it lasts only as long
  // as the caller's stream. `at` must not pass `end`: the checks subtract them as unsigned
  // numbers.
  std::string_view bytes;
  std::size_t end = 0;
  bool bigEndian = false;
  std::size_t at = 0;

  bool align(std::size_t alignment) {
    // Rounds up: from 13 with alignment 8, 20 / 8 * 8 = 16.
    const std::size_t aligned = (at + alignment - 1) / alignment * alignment;
    if (aligned > end) return false;
    at = aligned;
    return true;
  }

  bool skip(std::size_t count) {
    if (count > end - at) return false;
    at += count;
    return true;
  }

  bool byte(unsigned char& value) {
    if (at >= end) return false;
    value = static_cast<unsigned char>(bytes[at++]);
    return true;
  }

  bool uint32(std::uint32_t& value) {
    if (!align(4) || end - at < 4) return false;
    value = 0;
    for (int index = 0; index < 4; ++index) {
      const auto part = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + index]));
      // The bytes 01 00 00 00 give 1 in little-endian order and 0x01000000 in big-endian, whatever
      // the machine's own order is.
      value |= part << (bigEndian ? 8 * (3 - index) : 8 * index);
    }
    at += 4;
    return true;
  }

  // A string or an object path: its length, its bytes and a nul.
  bool string(std::string_view& value) {
    std::uint32_t length = 0;
    // A length equal to the bytes left fails too, because the nul needs one more. The test comes
    // before the index, which would otherwise reach past `end`.
    if (!uint32(length) || length >= end - at || bytes[at + length] != '\0') return false;
    value = bytes.substr(at, length);
    at += length + 1;
    return true;
  }

  // A signature: a one-byte length, its bytes and a nul.
  bool signature(std::string_view& value) {
    unsigned char length = 0;
    if (!byte(length) || length >= end - at || bytes[at + length] != '\0') return false;
    value = bytes.substr(at, length);
    at += length + 1;
    return true;
  }

  // Steps over one value of a basic type; false for any other type.
  bool skipValue(char type) {
    std::string_view ignored;
    switch (type) {
      case 'y':
        return skip(1);
      case 'n':
      case 'q':
        return align(2) && skip(2);
      case 'b':
      case 'i':
      case 'u':
      case 'h':
        return align(4) && skip(4);
      case 'x':
      case 't':
      case 'd':
        return align(8) && skip(8);
      case 's':
      case 'o':
        return string(ignored);
      case 'g':
        return signature(ignored);
      default:
        // Arrays, structures and variants end up here, and the whole message then counts as
        // Broken.
        return false;
    }
  }
};

struct NoticeFields {
  std::string_view path;
  std::string_view interface;
  std::string_view member;
  std::string_view signature;
  bool hasDestination = false;
};

// Reads the header fields, an array of (code, variant) structures; false
// when one does not fit the array or has a type no header field has.
bool readFields(MarshalReader& reader, NoticeFields& fields) {
  while (reader.at < reader.end) {
    unsigned char code = 0;
    std::string_view type;
    // Each structure starts on a multiple of 8, but the array's length leaves out the padding
    // after the last one, so aligning here and not at the loop's end keeps a valid array from
    // failing.
    if (!reader.align(8) || !reader.byte(code) || !reader.signature(type) || type.size() != 1) return false;
    std::string_view text;
    switch (code) {
      case kPathField:
        if (type != "o" || !reader.string(fields.path)) return false;
        break;
      case kInterfaceField:
        if (type != "s" || !reader.string(fields.interface)) return false;
        break;
      case kMemberField:
        if (type != "s" || !reader.string(fields.member)) return false;
        break;
      case kDestinationField:
        if (type != "s" || !reader.string(text)) return false;
        fields.hasDestination = true;
        break;
      case kSignatureField:
        if (type != "g" || !reader.signature(fields.signature)) return false;
        break;
      default:
        if (!reader.skipValue(type[0])) return false;
    }
  }
  return true;
}

}  // namespace

BusStreamRead readSleepNotice(std::string_view stream) {
  BusStreamRead read;
  if (stream.size() < kFixedHeader) return read;
  // From here each early return means Broken unless the state is set again first.
  read.state = BusStreamState::Broken;
  const char order = stream[0];
  const auto type = static_cast<unsigned char>(stream[1]);
  if ((order != 'l' && order != 'B') || type == 0 || stream[3] != 1) return read;

  // Starts at byte 4 with 12 bytes before `end`, so the three reads below cannot fail and their
  // results are not looked at.
  MarshalReader reader{stream, kFixedHeader, order == 'B', 4};
  std::uint32_t bodyLength = 0;
  std::uint32_t serial = 0;
  std::uint32_t fieldsLength = 0;
  reader.uint32(bodyLength);
  reader.uint32(serial);
  reader.uint32(fieldsLength);
  // Each length is limited before they are added, so the sums below cannot overflow. An oversized
  // message is refused from its header alone, without waiting for the rest.
  if (fieldsLength > kLargestBusMessage || bodyLength > kLargestBusMessage) return read;
  const std::size_t fieldsEnd = kFixedHeader + fieldsLength;
  // The body starts on a multiple of 8: fields of 109 bytes end at 125, the body starts at 132 / 8
  // * 8 = 128, and a 4-byte body makes the message 132 bytes long.
  const std::size_t bodyStart = (fieldsEnd + 7) / 8 * 8;
  const std::size_t length = bodyStart + bodyLength;
  if (length > kLargestBusMessage) return read;
  if (stream.size() < length) {
    read.state = BusStreamState::NeedMore;
    return read;
  }

  NoticeFields fields;
  reader.end = fieldsEnd;
  if (!readFields(reader, fields)) return read;
  read.state = BusStreamState::Message;
  read.length = length;
  if (type != kSignalType || fields.hasDestination || fields.path != "/org/freedesktop/login1" ||
      fields.interface != "org.freedesktop.login1.Manager" || fields.member != "PrepareForSleep" ||
      fields.signature != "b") {
    return read;
  }
  MarshalReader body{stream, length, reader.bigEndian, bodyStart};
  std::uint32_t starting = 0;
  // A body too short for a boolean leaves this false, as does the value 0, which logind sends
  // after waking.
  read.goingToSleep = body.uint32(starting) && starting == 1;
  return read;
}
