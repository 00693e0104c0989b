/*
 * Decodes a stream in the plainest way: flag bits steer the parse and fill in low digits, whole
 * bytes carry literals, distances and long lengths, and both come from one read position. A
 * Damaged exception stops the loop on a short stream, a distance reaching before the output or a
 * full output, so the end code is the one way to success. Bytes decoded before a failure stay in
 * the result.
 */
#include "reference_decoder.h"

namespace {

struct Damaged {};

class Reader {
 public:
  explicit Reader(const std::vector<uint8_t> &s) : s_(s) {}
  unsigned Bit()
  {
    // A flag word is fetched only when a bit is wanted and none is left, so it lies wherever the
    // byte position stands at that moment. Fetching it earlier would take data bytes for flags.
    if (left_ == 0) {
      if (s_.size() - pos_ < 4) throw Damaged{};
      word_ = s_[pos_] | s_[pos_ + 1] << 8 | s_[pos_ + 2] << 16 | uint32_t(s_[pos_ + 3]) << 24;
      pos_ += 4;
      left_ = 32;
    }
    --left_;
    return (word_ >> left_) & 1;
  }
  unsigned Bits(unsigned value, int count)
  {
    while (count--) value = value * 2 + Bit();
    return value;
  }
  unsigned Byte()
  {
    if (pos_ == s_.size()) throw Damaged{};
    return s_[pos_++];
  }
  size_t pos() const { return pos_; }

 private:
  const std::vector<uint8_t> &s_;
  size_t pos_ = 0;
  uint32_t word_ = 0;
  int left_ = 0;
};

}  // namespace

ReferenceResult ReferenceDecode(const std::vector<uint8_t> &stream, size_t capacity)
{
  ReferenceResult r;
  Reader in(stream);
  auto copy = [&](unsigned distance, unsigned length) {
    // One byte at a time, so a copy may overlap itself: distance 1 repeats the last byte.
    for (unsigned i = 0; i < length; ++i) {
      if (distance > r.output.size() || r.output.size() == capacity) throw Damaged{};
      r.output.push_back(r.output[r.output.size() - distance]);
    }
  };
  try {
    for (;;) {
      if (in.Bit()) {
        unsigned b = in.Byte();
        if (r.output.size() == capacity) throw Damaged{};
        r.output.push_back(static_cast<uint8_t>(b));
        continue;
      }
      if (in.Bit()) {
        unsigned s = in.Bit();
        unsigned b = in.Byte();
        if (s == 0) {
          copy(b + 1, 2);
        } else {
          // The byte and three bits give 0 to 2047; 2047 ends the stream, so these pair distances
          // run from 257 to 2046 + 257 = 2303.
          unsigned n = in.Bits(b, 3);
          if (n == 2047) break;
          copy(n + 257, 2);
        }
        continue;
      }
      // Each prefix goes on where the one before it stops: v covers 0-511, 512-1023, 1024-2047,
      // 2048-4095 and 4096-8191, so the distance v + 1 reaches 8192.
      unsigned v;
      if (in.Bit()) {
        v = in.Bits(in.Byte(), 1);
      } else if (in.Bit()) {
        v = in.Bits(256 + in.Byte(), 1);
      } else if (in.Bit()) {
        v = in.Bits(256 + in.Byte(), 2);
      } else if (in.Bit()) {
        v = in.Bits(256 + in.Byte(), 3);
      } else {
        v = in.Bits(256 + in.Byte(), 4);
      }
      unsigned length;
      if (in.Bit()) length = 3;
      else if (in.Bit()) length = 4;
      else if (in.Bit()) length = 5 + in.Bits(0, 1);
      else if (in.Bit()) length = 7 + in.Bits(0, 2);
      else if (in.Bit()) length = 11 + in.Bits(0, 4);
      else length = 27 + in.Byte();
      copy(v + 1, length);
    }
    r.ok = true;
  } catch (const Damaged &) {
  }
  r.used = in.pos();
  return r;
}
