// LzDecode on any stream and any output capacity, checked against the plain reference decoder:
// both must agree on success and on every byte produced, and the sanitizers see any access
// outside the two exactly sized buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "archive/lz_decode.h"
#include "reference_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size < 2) return 0;
  // The first two bytes choose the capacity (0 to 65535); the rest is the stream.
  size_t capacity = data[0] | data[1] << 8;
  std::vector<uint8_t> stream(data + 2, data + size);
  // Blocks of exactly the stream's and the capacity's size, so that the sanitizer sees a read or
  // write even one byte past either.
  std::unique_ptr<uint8_t[]> in(new uint8_t[stream.size()]);
  if (!stream.empty()) std::memcpy(in.get(), stream.data(), stream.size());
  std::unique_ptr<uint8_t[]> out(new uint8_t[capacity]);
  unsigned decoded = 0;
  int ok = LzDecode(out.get(), unsigned(capacity), in.get(), unsigned(stream.size()), &decoded);
  ReferenceResult ref = ReferenceDecode(stream, capacity);
  if (bool(ok) != ref.ok) std::abort();
  if (ok && decoded != ref.output.size()) std::abort();
  if (ok && decoded && std::memcmp(out.get(), ref.output.data(), decoded) != 0) std::abort();
  return 0;
}
