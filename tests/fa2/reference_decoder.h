// A plain decoder written straight from the format: one bit, one byte, one output byte at a time.
// The fast decoder must agree with it on every stream, well formed or not.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct ReferenceResult {
  bool ok = false;
  std::vector<uint8_t> output;  // what was decoded (up to the failure, if any)
  size_t used = 0;              // stream bytes taken
};

ReferenceResult ReferenceDecode(const std::vector<uint8_t> &stream, size_t capacity);
