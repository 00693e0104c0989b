// The packer's side of the FA2 compression: parses that choose the codes, and the writer that
// lays them out as the stream LzDecode reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fa2 {

enum class Level { fast, optimal };

// Format limits of a match.
constexpr unsigned kWindow = 8192;        // longest distance
constexpr unsigned kMaxPairDistance = 2303;  // longest distance of a two-byte match
constexpr unsigned kMinMatch = 3;         // shortest length of the general match code
constexpr unsigned kMaxMatch = 282;

// One code of a parse: a literal (length 1, distance 0) or a match.
struct Code {
  uint32_t length;
  uint32_t distance;
};

// Stream bits of one code: its flag bits plus 8 for its byte. The end code costs kEndBits.
constexpr unsigned kEndBits = 14;
unsigned CodeBits(const Code &code);

// A parse of data, ending before the end code. The optimal parse has the fewest stream bits of
// all parses; the fast one is greedy with a one-step lazy look.
std::vector<Code> ParseOptimal(const uint8_t *data, size_t size);
std::vector<Code> ParseFast(const uint8_t *data, size_t size);

// Total stream bits of a parse, end code included.
uint64_t ParseBits(const std::vector<Code> &codes);

// The stream of a parse: its codes, the end code, flag words placed where the decoder reads
// them. The caller guarantees that every code is valid for data.
std::vector<uint8_t> WriteStream(const uint8_t *data, size_t size, const std::vector<Code> &codes);

std::vector<uint8_t> Compress(const uint8_t *data, size_t size, Level level);

}  // namespace fa2
