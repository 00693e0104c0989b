// fa2_decode_bench: LzDecode beside the earlier LzDecode (lz_decode_earlier.cpp) on the files
// given, each packed at the optimal level. Plain C++ with nothing but the decoders and the
// packer, so that the win32 build makes it too and it runs under Wine as the shipped 32-bit
// decoder does (tests/bench/run-wine-decode-bench.sh); the host build makes the same program.
// Not a test: it prints figures and checks only that both decoders give back every file.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/lz_decode.h"
#include "lz_decode_earlier.h"
#include "lz_encode.h"
#include "side_by_side.h"

int main(int argc, char **argv)
{
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
    std::puts("usage: fa2_decode_bench FILE...\n"
              "Packs each FILE at the optimal level, decodes it with LzDecode and with the earlier\n"
              "LzDecode taking turns, and prints MB/s of output for each and for all together\n"
              "(\"mixed\", speeds over the sum), with the ratio new / earlier. `fa2_bench\n"
              "--write-corpus DIR` writes fa2_bench's corpus as such files.");
    return argc < 2 ? 2 : 0;
  }
  std::printf("%-24s %9s %12s %12s %8s\n", "file", "bytes", "LzDecode", "earlier", "ratio");
  double totalNew = 0, totalEarlier = 0;
  size_t totalBytes = 0;
  bool allOk = true;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::vector<uint8_t> data;
    if (in) data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (data.empty()) {
      std::printf("%s: cannot be read or is empty\n", argv[i]);
      allOk = false;
      continue;
    }
    std::vector<uint8_t> packed = fa2::Compress(data.data(), data.size(), fa2::Level::optimal);
    std::vector<uint8_t> outNew(data.size()), outEarlier(data.size());
    unsigned gotNew = 0, gotEarlier = 0;
    bool ok = LzDecode(outNew.data(), unsigned(data.size()), packed.data(), unsigned(packed.size()), &gotNew) &&
              LzDecodeEarlier(outEarlier.data(), unsigned(data.size()), packed.data(), unsigned(packed.size()),
                              &gotEarlier) &&
              gotNew == data.size() && gotEarlier == data.size() && outNew == data && outEarlier == data;
    allOk &= ok;
    std::vector<double> t = TimeSideBySide({
        [&] { LzDecode(outNew.data(), unsigned(data.size()), packed.data(), unsigned(packed.size()), &gotNew); },
        [&] {
          LzDecodeEarlier(outEarlier.data(), unsigned(data.size()), packed.data(), unsigned(packed.size()),
                          &gotEarlier);
        },
    });
    totalNew += t[0];
    totalEarlier += t[1];
    totalBytes += data.size();
    const char *name = std::strrchr(argv[i], '/');
    const char *back = std::strrchr(argv[i], '\\');
    name = back > name ? back : name;
    std::printf("%-24.24s %9zu %12.0f %12.0f %7.2fx%s\n", name ? name + 1 : argv[i], data.size(),
                data.size() / t[0] / 1e6, data.size() / t[1] / 1e6, t[1] / t[0], ok ? "" : "  (did not round-trip)");
  }
  if (totalBytes)
    std::printf("%-24s %9zu %12.0f %12.0f %7.2fx\n", "mixed", totalBytes, totalBytes / totalNew / 1e6,
                totalBytes / totalEarlier / 1e6, totalEarlier / totalNew);
  std::printf("(MB/s of output; ratio: LzDecode's speed over the earlier one's)\n");
  return allOk ? 0 : 1;
}
