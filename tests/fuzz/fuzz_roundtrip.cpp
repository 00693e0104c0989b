// The packer at both levels on any input: the stream decodes back exactly, into a buffer of
// exactly the input's size, and the optimal parse is never longer than the fast one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "archive/lz_decode.h"
#include "lz_encode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  uint64_t bits[2] = {0, 0};
  for (fa2::Level level : {fa2::Level::fast, fa2::Level::optimal}) {
    std::vector<fa2::Code> codes =
        level == fa2::Level::fast ? fa2::ParseFast(data, size) : fa2::ParseOptimal(data, size);
    bits[level == fa2::Level::optimal] = fa2::ParseBits(codes);
    std::vector<uint8_t> stream = fa2::WriteStream(data, size, codes);
    // Compress writes the fast parse's codes as it finds them: the same stream.
    if (level == fa2::Level::fast && fa2::Compress(data, size, level) != stream) std::abort();
    std::unique_ptr<uint8_t[]> in(new uint8_t[stream.size()]);
    std::memcpy(in.get(), stream.data(), stream.size());
    std::unique_ptr<uint8_t[]> out(new uint8_t[size]);  // exactly: an overrun shows
    unsigned decoded = 0;
    if (!LzDecode(out.get(), unsigned(size), in.get(), unsigned(stream.size()), &decoded)) std::abort();
    if (decoded != size || (size && std::memcmp(out.get(), data, size) != 0)) std::abort();
  }
  if (bits[1] > bits[0]) std::abort();
  return 0;
}
