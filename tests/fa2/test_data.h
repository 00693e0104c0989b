// Inputs shared by the codec tests: the format's edge cases as data.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

inline std::vector<uint8_t> Bytes(const std::string &s) { return {s.begin(), s.end()}; }

// A little-endian 32-bit field of an archive image, as the format stores every integer.
inline uint32_t Load32(const std::vector<uint8_t> &v, size_t at)
{
  return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | uint32_t(v[at + 3]) << 24;
}

inline void Put32(std::vector<uint8_t> &v, size_t at, uint32_t x)
{
  for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

inline std::vector<uint8_t> RandomBytes(size_t n, unsigned seed, unsigned alphabet = 256)
{
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto &b : v) b = static_cast<uint8_t>(rng() % alphabet);
  return v;
}

inline std::vector<uint8_t> Repeat(const std::string &pattern, size_t n)
{
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(pattern[i % pattern.size()]);
  return v;
}

// Random bytes in which a block of `length` bytes reappears exactly `distance` bytes later, and
// nowhere nearer: the one match of that length sits at that distance.
inline std::vector<uint8_t> MatchAt(size_t distance, size_t length, unsigned seed)
{
  std::vector<uint8_t> v = RandomBytes(distance + length + 64, seed);
  for (size_t i = 0; i < length; ++i) v[32 + distance + i] = v[32 + i];
  return v;
}

struct NamedInput {
  std::string name;
  std::vector<uint8_t> data;
};

inline std::vector<NamedInput> EdgeInputs()
{
  std::vector<NamedInput> in = {
      {"empty", {}},
      {"one byte", Bytes("x")},
      {"incompressible", RandomBytes(20000, 1)},
      {"run of one byte", Repeat("a", 5000)},
      {"long run of one byte", Repeat("z", 200000)},
      {"run of two bytes", Repeat("ab", 5001)},
      {"run of three bytes", Repeat("abc", 5002)},
      {"small alphabet", RandomBytes(30000, 2, 3)},
      {"text", Repeat("the quick brown fox jumps over the lazy dog; ", 4000)},
  };
  for (size_t d : {256, 257, 512, 513, 1024, 1025, 2048, 2049, 2303, 2304, 4096, 4097, 8192, 8193}) {
    in.push_back({"pair at " + std::to_string(d), MatchAt(d, 2, unsigned(d))});
    in.push_back({"match at " + std::to_string(d), MatchAt(d, 40, unsigned(d) + 1)});
  }
  return in;
}
