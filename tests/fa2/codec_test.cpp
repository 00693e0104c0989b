// LzDecode against the format's examples, the reference decoder and the packer at both levels.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "archive/lz_decode.h"
#include "lz_encode.h"
#include "reference_decoder.h"
#include "test_data.h"

namespace {

// Decodes into a heap block of exactly `capacity` bytes, so the sanitizers see any overrun;
// the stream is copied into a block of its exact size for the same reason.
std::optional<std::vector<uint8_t>> Decode(const std::vector<uint8_t> &stream, size_t capacity)
{
  std::unique_ptr<uint8_t[]> in(new uint8_t[stream.size()]);
  std::copy(stream.begin(), stream.end(), in.get());
  std::unique_ptr<uint8_t[]> out(new uint8_t[capacity]);
  unsigned decoded = 0xDEADBEEF;
  if (!LzDecode(out.get(), unsigned(capacity), in.get(), unsigned(stream.size()), &decoded))
    return std::nullopt;
  EXPECT_LE(decoded, capacity);
  return std::vector<uint8_t>(out.get(), out.get() + decoded);
}

std::vector<uint8_t> Hex(std::initializer_list<int> bytes) { return {bytes.begin(), bytes.end()}; }

TEST(LzDecode, DecodesTheFormatExamples)
{
  struct Case {
    const char *what;
    std::vector<uint8_t> stream;
    std::vector<uint8_t> expected;
  };
  std::vector<uint8_t> thirtyTwo = RandomBytes(32, 7);
  std::vector<uint8_t> secondWord(4, 0xFF);
  secondWord.reserve(4 + 32 + 5);
  secondWord.insert(secondWord.end(), thirtyTwo.begin(), thirtyTwo.end());
  for (int b : {0x00, 0x00, 0x00, 0x7C, 0xFF}) secondWord.push_back(uint8_t(b));
  // Flag bits 1, 0 0 1 x=0, 0 0 0 0 0, 0 1 1 1 1 1: a literal, a match of distance 1 and length
  // 27 + 255, the end code.
  std::vector<uint8_t> longRun = Hex({0x00, 0x00, 0x1F, 0x90, 'A', 0x00, 0xFF, 0xFF});
  // Flag bits 1 1, 0 0 1 x=1, 0 0 1 0, end: "ab", distance 2 length 5.
  std::vector<uint8_t> period2 = Hex({0x00, 0x00, 0x9F, 0xCC, 'a', 'b', 0x00, 0xFF});
  // Flag bits 1, 0 1 0, end: a literal and a two-byte match of distance 1.
  std::vector<uint8_t> pairRun = Hex({0x00, 0x00, 0xC0, 0xA7, 'z', 0x00, 0xFF});

  std::vector<Case> cases = {
      {"end code alone", Hex({0x00, 0x00, 0x00, 0x7C, 0xFF}), {}},
      {"33rd bit reads the word after 32 literals", secondWord, thirtyTwo},
      {"283 copies of a literal", longRun, std::vector<uint8_t>(283, 'A')},
      {"distance 2, length 5", period2, Bytes("abababa")},
      {"pair of distance 1", pairRun, Bytes("zzz")},
  };
  for (const Case &c : cases) {
    ReferenceResult ref = ReferenceDecode(c.stream, 1 << 16);
    ASSERT_TRUE(ref.ok) << c.what;
    EXPECT_EQ(ref.output, c.expected) << c.what;
    EXPECT_EQ(ref.used, c.stream.size()) << c.what;
    auto got = Decode(c.stream, c.expected.size());
    ASSERT_TRUE(got) << c.what;
    EXPECT_EQ(*got, c.expected) << c.what;
  }
}

TEST(LzDecode, LongPairFormReachesDistance2303NotTheEnd)
{
  std::vector<uint8_t> data = MatchAt(2303, 2, 5);
  std::vector<fa2::Code> codes;
  for (size_t i = 0; i < 32 + 2303; ++i) codes.push_back({1, 0});
  codes.push_back({2, 2303});
  for (size_t i = 32 + 2303 + 2; i < data.size(); ++i) codes.push_back({1, 0});
  std::vector<uint8_t> stream = fa2::WriteStream(data.data(), data.size(), codes);
  auto got = Decode(stream, data.size());
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, data);
}

// Matches shorter than their period's wide copies: every distance below 8 with lengths around
// the 8-byte steps, once far from the ends (fast loop) and once as the stream's last code.
TEST(LzDecode, RepeatsShortPeriods)
{
  for (size_t distance = 1; distance < 8; ++distance) {
    for (size_t length : {2, 3, 7, 8, 9, 16, 17, 282}) {
      for (size_t after : {0, 400}) {
        std::vector<uint8_t> data = RandomBytes(distance, unsigned(distance));
        for (size_t i = 0; i < length; ++i) data.push_back(data[data.size() - distance]);
        std::vector<uint8_t> tail = RandomBytes(after, 99);
        data.insert(data.end(), tail.begin(), tail.end());
        std::vector<fa2::Code> codes(distance, fa2::Code{1, 0});
        codes.push_back({uint32_t(length), uint32_t(distance)});
        codes.insert(codes.end(), after, fa2::Code{1, 0});
        auto got = Decode(fa2::WriteStream(data.data(), data.size(), codes), data.size());
        ASSERT_TRUE(got) << "distance " << distance << " length " << length << " after " << after;
        EXPECT_EQ(*got, data) << "distance " << distance << " length " << length << " after " << after;
      }
    }
  }
}

// Every code other than a literal at each of the 32 bit positions of a flag word (so that it
// runs into the next word at every point, before and after its bytes), once far from the
// stream's end and once as its last code; and each reaching one byte before the start.
TEST(LzDecode, DecodesEveryCodeShapeAtEveryBitPosition)
{
  struct Shape {
    uint32_t distance, length;
  };
  std::vector<Shape> shapes = {{1, 2}, {256, 2}, {257, 2}, {2303, 2}};
  for (uint32_t distance : {1, 8, 512, 513, 1024, 1025, 2048, 2049, 4096, 4097, 8192})
    for (uint32_t length : {3, 4, 5, 6, 7, 10, 11, 26, 27, 282}) shapes.push_back({distance, length});
  auto stream = [](const std::vector<uint8_t> &data, size_t literals, Shape s, size_t after) {
    std::vector<fa2::Code> codes(literals, fa2::Code{1, 0});
    codes.push_back({s.length, s.distance});
    codes.insert(codes.end(), after, fa2::Code{1, 0});
    return fa2::WriteStream(data.data(), data.size(), codes);
  };
  for (Shape s : shapes) {
    for (size_t after : {0, 400}) {
      for (size_t lead = 0; lead < 32; ++lead) {
        size_t literals = s.distance + lead;
        std::vector<uint8_t> data = RandomBytes(literals + s.length + after, unsigned(lead + s.length));
        for (size_t i = 0; i < s.length; ++i) data[literals + i] = data[literals + i - s.distance];
        auto got = Decode(stream(data, literals, s, after), data.size());
        ASSERT_TRUE(got) << "distance " << s.distance << " length " << s.length << " at bit " << lead << " after " << after;
        ASSERT_EQ(*got, data) << "distance " << s.distance << " length " << s.length << " at bit " << lead << " after " << after;
      }
      std::vector<uint8_t> data = RandomBytes(s.distance - 1 + s.length + after, 5);
      EXPECT_FALSE(Decode(stream(data, s.distance - 1, s, after), data.size()))
          << "distance " << s.distance << " after " << s.distance - 1 << " bytes, " << after << " after it";
    }
  }
}

TEST(LzCodec, RoundTripsAtBothLevels)
{
  for (const NamedInput &in : EdgeInputs()) {
    for (fa2::Level level : {fa2::Level::fast, fa2::Level::optimal}) {
      SCOPED_TRACE(in.name + (level == fa2::Level::fast ? " (fast)" : " (optimal)"));
      std::vector<uint8_t> stream = fa2::Compress(in.data.data(), in.data.size(), level);
      auto got = Decode(stream, in.data.size());
      ASSERT_TRUE(got);
      EXPECT_EQ(*got, in.data);
      ReferenceResult ref = ReferenceDecode(stream, in.data.size());
      EXPECT_TRUE(ref.ok);
      EXPECT_EQ(ref.output, in.data);
      EXPECT_EQ(ref.used, stream.size()) << "stream bytes the decoder never takes";
      EXPECT_LE(in.data.size(), size_t(kLzMaxExpansion) * stream.size()) << "expansion bound";
      // The output is exactly what the stream holds: one byte less of room must fail.
      if (!in.data.empty()) {
        EXPECT_FALSE(Decode(stream, in.data.size() - 1));
      }
    }
  }
}

// The fast level writes its codes as the parse finds them, literal runs in pieces up to each
// flag word's end: the stream must be the one written from the parse's list.
TEST(LzCodec, FastLevelWritesTheStreamOfItsParse)
{
  std::vector<NamedInput> inputs = EdgeInputs();
  inputs.push_back({"literals around short matches", RandomBytes(50000, 8, 40)});
  for (const NamedInput &in : inputs) {
    std::vector<uint8_t> listed = fa2::WriteStream(in.data.data(), in.data.size(), fa2::ParseFast(in.data.data(), in.data.size()));
    EXPECT_EQ(fa2::Compress(in.data.data(), in.data.size(), fa2::Level::fast), listed) << in.name;
  }
}

TEST(LzCodec, OptimalParseUsesTheMatchesAtTheDistanceLimits)
{
  // A 40-byte block 8192 back is worth a match; 8193 back it is out of reach.
  struct Case {
    size_t distance, length;
    bool reachable;
  };
  for (Case c : {Case{8192, 40, true}, Case{8193, 40, false}, Case{2303, 2, true},
                 Case{2304, 2, false}, Case{256, 2, true}, Case{257, 2, true}}) {
    std::vector<uint8_t> data = MatchAt(c.distance, c.length, 11);
    bool found = false;
    for (const fa2::Code &code : fa2::ParseOptimal(data.data(), data.size()))
      found |= code.distance == c.distance && code.length >= c.length;
    EXPECT_EQ(found, c.reachable) << "distance " << c.distance << " length " << c.length;
  }
}

TEST(LzDecode, FailsCleanlyOnDamagedStreams)
{
  std::vector<uint8_t> data = RandomBytes(3000, 3, 4);
  std::vector<uint8_t> stream = fa2::Compress(data.data(), data.size(), fa2::Level::optimal);
  // Every truncation loses the end code or a byte of a code.
  for (size_t n = 0; n < stream.size(); ++n) {
    std::vector<uint8_t> cut(stream.begin(), stream.begin() + n);
    EXPECT_FALSE(Decode(cut, data.size())) << "cut to " << n;
  }
  // A match reaching before the start: a match of distance 2 after one literal.
  EXPECT_FALSE(Decode(Hex({0x00, 0x00, 0xF0, 0x9D, 'a', 0x00, 0xFF}), 100));
  // A pair of distance 1 as the first code.
  EXPECT_FALSE(Decode(Hex({0x00, 0x00, 0x80, 0x4F, 0x00, 0xFF}), 100));
  // Capacity 0 with a literal.
  EXPECT_FALSE(Decode(Hex({0x00, 0x00, 0x00, 0xBE, 'q', 0xFF}), 0));
}

TEST(LzDecode, AgreesWithTheReferenceOnMutatedStreams)
{
  std::mt19937 rng(99);
  std::vector<uint8_t> data = RandomBytes(2000, 4, 5);
  for (fa2::Level level : {fa2::Level::fast, fa2::Level::optimal}) {
    std::vector<uint8_t> stream = fa2::Compress(data.data(), data.size(), level);
    for (int trial = 0; trial < 3000; ++trial) {
      std::vector<uint8_t> bad = stream;
      for (int k = 1 + int(rng() % 3); k > 0; --k) bad[rng() % bad.size()] ^= uint8_t(1 + rng() % 255);
      size_t capacity = trial % 2 ? data.size() : data.size() + rng() % 600;
      ReferenceResult ref = ReferenceDecode(bad, capacity);
      auto got = Decode(bad, capacity);
      ASSERT_EQ(got.has_value(), ref.ok) << "trial " << trial;
      if (got) {
        ASSERT_EQ(*got, ref.output) << "trial " << trial;
      }
    }
  }
}

}  // namespace
