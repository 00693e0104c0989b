// The optimal parse is the shortest stream there is: checked against searches that try every
// code at every position, with no match finder in between.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "lz_encode.h"
#include "test_data.h"

namespace {

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

size_t MatchLength(const std::vector<uint8_t> &d, size_t at, size_t distance)
{
  size_t n = 0;
  while (at + n < d.size() && n < fa2::kMaxMatch && d[at + n] == d[at + n - distance]) ++n;
  return n;
}

// Every code that may stand at `at`.
std::vector<fa2::Code> CodesAt(const std::vector<uint8_t> &d, size_t at)
{
  std::vector<fa2::Code> codes = {{1, 0}};
  for (size_t dist = 1; dist <= std::min<size_t>(at, fa2::kWindow); ++dist) {
    size_t longest = MatchLength(d, at, dist);
    if (longest >= 2 && dist <= fa2::kMaxPairDistance) codes.push_back({2, uint32_t(dist)});
    for (size_t len = fa2::kMinMatch; len <= longest; ++len) codes.push_back({uint32_t(len), uint32_t(dist)});
  }
  return codes;
}

// Tries every parse, one by one.
uint64_t ExhaustiveBits(const std::vector<uint8_t> &d, size_t at)
{
  if (at == d.size()) return fa2::kEndBits;
  uint64_t best = kNever;
  for (const fa2::Code &c : CodesAt(d, at)) best = std::min(best, fa2::CodeBits(c) + ExhaustiveBits(d, at + c.length));
  return best;
}

// Shortest path over every code at every position (no match finder): fit for longer inputs.
uint64_t BruteForceBits(const std::vector<uint8_t> &d)
{
  std::vector<uint64_t> cost(d.size() + 1, kNever);
  cost[0] = 0;
  for (size_t at = 0; at < d.size(); ++at)
    for (const fa2::Code &c : CodesAt(d, at))
      cost[at + c.length] = std::min(cost[at + c.length], cost[at] + fa2::CodeBits(c));
  return cost[d.size()] + fa2::kEndBits;
}

// Stream bytes of a parse: each code and the end code carry one byte (a match of 27 or more
// a second one for its length); their flag bits fill 32-bit words, the last one written whole.
size_t LaidOutSize(const std::vector<fa2::Code> &codes)
{
  uint64_t bits = fa2::ParseBits(codes);
  uint64_t bytes = 1;
  for (const fa2::Code &c : codes) bytes += c.length >= 27 ? 2 : 1;
  uint64_t flagBits = bits - 8 * bytes;
  return size_t(bytes + 4 * ((flagBits + 31) / 32));
}

void ExpectValidParse(const std::vector<uint8_t> &d, const std::vector<fa2::Code> &codes)
{
  size_t at = 0;
  for (const fa2::Code &c : codes) {
    ASSERT_LE(at + c.length, d.size());
    if (c.length > 1) {
      ASSERT_GE(c.length, 2u);
      ASSERT_LE(c.distance, at);
      ASSERT_GE(MatchLength(d, at, c.distance), c.length);
    }
    at += c.length;
  }
  ASSERT_EQ(at, d.size());
}

TEST(OptimalParse, EqualsExhaustiveSearchOnEveryShortInput)
{
  // All inputs of up to 9 bytes over two letters, and up to 6 over three.
  for (auto [alphabet, maxLength] : {std::pair{2, 9}, std::pair{3, 6}}) {
    for (int n = 0; n <= maxLength; ++n) {
      size_t combos = 1;
      for (int i = 0; i < n; ++i) combos *= alphabet;
      for (size_t k = 0; k < combos; ++k) {
        std::vector<uint8_t> d(n);
        for (size_t i = 0, v = k; i < size_t(n); ++i, v /= alphabet) d[i] = uint8_t('a' + v % alphabet);
        std::vector<fa2::Code> codes = fa2::ParseOptimal(d.data(), d.size());
        ExpectValidParse(d, codes);
        ASSERT_EQ(fa2::ParseBits(codes), ExhaustiveBits(d, 0)) << std::string(d.begin(), d.end());
      }
    }
  }
}

TEST(OptimalParse, EqualsBruteForceAcrossTheWindow)
{
  std::vector<NamedInput> inputs = {
      {"two letters", RandomBytes(3000, 21, 2)},
      {"four letters", RandomBytes(12000, 22, 4)},
      {"runs", Repeat("aaaaaaaaab", 3000)},
  };
  for (size_t d : {256, 257, 2303, 2304, 8192, 8193}) inputs.push_back({"match at " + std::to_string(d), MatchAt(d, 30, unsigned(d))});
  for (const NamedInput &in : inputs) {
    std::vector<fa2::Code> codes = fa2::ParseOptimal(in.data.data(), in.data.size());
    ExpectValidParse(in.data, codes);
    EXPECT_EQ(fa2::ParseBits(codes), BruteForceBits(in.data)) << in.name;
  }
}

TEST(StreamWriter, PlacesFlagWordsWithoutWaste)
{
  // The stream is exactly its bytes plus whole flag words for its bits, for either parse.
  for (const NamedInput &in : EdgeInputs()) {
    for (auto parse : {fa2::ParseFast, fa2::ParseOptimal}) {
      std::vector<fa2::Code> codes = parse(in.data.data(), in.data.size());
      ExpectValidParse(in.data, codes);
      EXPECT_EQ(fa2::WriteStream(in.data.data(), in.data.size(), codes).size(), LaidOutSize(codes)) << in.name;
    }
  }
}

}  // namespace
