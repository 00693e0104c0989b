// fa2_bench: speed of the FA2 decoder and packer beside zlib, libdeflate, LZ4 and memcpy, on one
// corpus, with the decoder as it was before its fast loop and careful tail were split
// (lz_decode_earlier.cpp) for the side-by-side figure. Not a test: it prints figures and checks
// only that every codec round-trips.
//
// The corpus (each file cut to its first 2 MiB; files missing on a system are skipped):
//   text        /usr/share/common-licenses/GPL-3
//   source      /usr/include/c++/12/bits/stl_algo.h
//   executable  /usr/lib/x86_64-linux-gnu/libstdc++.so.6, /usr/bin/cmake
//   font        /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf (fonts-ipafont-gothic)
//   raw image   512x512 RGB pixels of ImageMagick's "plasma:fractal" with seed 1 (made with
//               `convert`; without it, a drawn gradient image with noise)
//   synthetic   runs of one byte, a 4-letter random text, random bytes, a repeated sentence
// Extra files given on the command line are added. "mixed" is all of them together (each file
// compressed on its own, speeds over the sum).
#include <libdeflate.h>
#include <lz4.h>
#include <lz4hc.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "archive/lz_decode.h"
#include "lz_decode_earlier.h"
#include "lz_encode.h"
#include "side_by_side.h"

namespace {

using Bytes = std::vector<uint8_t>;
// 2 << 20 is 2,097,152 bytes. The cap is applied in ReadFile only, so it also cuts files named on
// the command line. The generated samples don't pass through it.
constexpr size_t kMaxFile = 2u << 20;

struct Sample {
  std::string name;
  Bytes data;
};

// An empty result is the sign of failure: a file that can't be opened and a file of no bytes look
// alike, and Corpus leaves both out.
Bytes ReadFile(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  // On a stream that failed to open, the first iterator already equals the end iterator, so b
  // stays empty. The extra parentheses keep this from being parsed as a function declaration.
  Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() > kMaxFile) b.resize(kMaxFile);
  return b;
}

Bytes RawImage()
{
  Bytes img;
  // popen starts a shell, so it can succeed even where convert is missing. The count of bytes
  // read, checked below, decides whether there is an image.
  if (FILE *p = popen("convert -seed 1 -size 512x512 plasma:fractal -depth 8 rgb:- 2>/dev/null", "r")) {
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) img.insert(img.end(), buf, buf + n);
    pclose(p);
  }
  // Three bytes per pixel make 786,432 bytes. Any other length means the tool failed or stopped
  // early, and assign then discards what was read.
  if (img.size() == 512 * 512 * 3) return img;
  img.assign(512 * 512 * 3, 0);
  std::mt19937 rng(1);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) {
      uint8_t *px = &img[(y * 512 + x) * 3];
      // A disc of radius 120 around (256, 200), edge excluded: (256, 81) gives 119 * 119 = 14,161
      // < 14,400 and is inside, (256, 80) gives exactly 14,400 and is not.
      bool disc = (x - 256) * (x - 256) + (y - 200) * (y - 200) < 120 * 120;
      // The noise adds 0 to 3 outside the disc only. At x = 511 the sum can reach 255 + 3 = 258,
      // which the cast wraps to 2.
      px[0] = uint8_t(disc ? 230 : x / 2 + rng() % 4);
      px[1] = uint8_t(disc ? 180 : y / 2 + rng() % 4);
      px[2] = uint8_t(disc ? 40 : (x + y) / 4);
    }
  return img;
}

// The order of the samples is the order of the table rows and of the numbers that --write-corpus
// puts in file names. With argc 1 no extra files are read.
std::vector<Sample> Corpus(int argc, char **argv)
{
  std::vector<Sample> c;
  const std::pair<const char *, const char *> files[] = {
      {"text", "/usr/share/common-licenses/GPL-3"},
      {"source", "/usr/include/c++/12/bits/stl_algo.h"},
      {"libstdc++", "/usr/lib/x86_64-linux-gnu/libstdc++.so.6"},
      {"cmake", "/usr/bin/cmake"},
      {"font", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"},
  };
  for (auto [name, path] : files) {
    Bytes b = ReadFile(path);
    if (!b.empty()) c.push_back({name, std::move(b)});
  }
  c.push_back({"raw image", RawImage()});
  // One generator with a fixed seed feeds runs, letters and noise in turn, so a change in how many
  // numbers one of them draws changes the samples after it.
  std::mt19937 rng(7);
  // letters and noise have their final 1 MiB from the start. runs and sentence grow past it by
  // whole pieces: runs by up to 299 bytes, sentence to 23,302 copies of 45 bytes, which is
  // 1,048,590.
  Bytes runs, letters(1 << 20), noise(1 << 20), sentence;
  while (runs.size() < (1 << 20)) runs.insert(runs.end(), 1 + rng() % 300, uint8_t(rng()));
  // Four letters drawn evenly carry 2 bits each, so about 25% is the least a packer can reach
  // here, and it takes entropy coding more than long matches to get near it.
  for (auto &b : letters) b = uint8_t("ACGT"[rng() % 4]);
  for (auto &b : noise) b = uint8_t(rng());
  const std::string s = "The quick brown fox jumps over the lazy dog. ";
  while (sentence.size() < (1 << 20)) sentence.insert(sentence.end(), s.begin(), s.end());
  c.push_back({"runs", runs});
  c.push_back({"4 letters", letters});
  c.push_back({"random", noise});
  c.push_back({"sentence", sentence});
  for (int i = 1; i < argc; ++i) {
    Bytes b = ReadFile(argv[i]);
    if (!b.empty()) c.push_back({argv[i], std::move(b)});
  }
  return c;
}

// decompress gets a buffer of exactly size bytes and reports whether the decoder filled it. It
// doesn't compare contents, which main does once per sample before any timing.
struct Codec {
  const char *name;
  std::function<Bytes(const Bytes &)> compress;
  std::function<bool(const Bytes &packed, uint8_t *out, size_t size)> decompress;
};

// The order must match the enum below, and LzDecode must stay first because every ratio in the
// tables is taken against entry 0. The lambdas keep copies of dc and dd, so both must outlive the
// returned codecs.
std::vector<Codec> Codecs(libdeflate_compressor *dc, libdeflate_decompressor *dd)
{
  return {
      {"LzDecode (fa2 optimal)", [](const Bytes &in) { return fa2::Compress(in.data(), in.size(), fa2::Level::optimal); },
       [](const Bytes &p, uint8_t *out, size_t size) {
         unsigned got = 0;
         return LzDecode(out, unsigned(size), p.data(), unsigned(p.size()), &got) && got == size;
       }},
      {"earlier LzDecode", [](const Bytes &in) { return fa2::Compress(in.data(), in.size(), fa2::Level::optimal); },
       [](const Bytes &p, uint8_t *out, size_t size) {
         unsigned got = 0;
         // Both LzDecode entries pack with the same call, so the two decoders are timed on equal
         // input.
         return LzDecodeEarlier(out, unsigned(size), p.data(), unsigned(p.size()), &got) && got == size;
       }},
      {"zlib inflate (level 9)",
       [](const Bytes &in) {
         // n goes in as the room in out and comes back as the bytes used. compressBound gives room
         // enough for the worst case.
         uLongf n = compressBound(in.size());
         Bytes out(n);
         compress2(out.data(), &n, in.data(), in.size(), 9);
         out.resize(n);
         return out;
       },
       [](const Bytes &p, uint8_t *out, size_t size) {
         uLongf n = size;
         // The stream is in zlib format, so this time includes checking its Adler-32 checksum. The
         // libdeflate entry below uses raw deflate, which has none.
         return uncompress(out, &n, p.data(), p.size()) == Z_OK && n == size;
       }},
      {"libdeflate (level 9)",
       [dc](const Bytes &in) {
         Bytes out(libdeflate_deflate_compress_bound(dc, in.size()));
         // The compressor runs on the buffer at its full bound first, and only then does resize
         // cut it to the length returned.
         out.resize(libdeflate_deflate_compress(dc, in.data(), in.size(), out.data(), out.size()));
         return out;
       },
       [dd](const Bytes &p, uint8_t *out, size_t size) {
         size_t got = 0;
         return libdeflate_deflate_decompress(dd, p.data(), p.size(), out, size, &got) == LIBDEFLATE_SUCCESS &&
                got == size;
       }},
      {"LZ4 safe (HC 12)",
       [](const Bytes &in) {
         Bytes out(LZ4_compressBound(int(in.size())));
         out.resize(LZ4_compress_HC(reinterpret_cast<const char *>(in.data()), reinterpret_cast<char *>(out.data()),
                                    int(in.size()), int(out.size()), 12));
         return out;
       },
       [](const Bytes &p, uint8_t *out, size_t size) {
         // The result is the number of bytes written, or negative for malformed input, so one
         // comparison covers both a failure and a short output.
         return LZ4_decompress_safe(reinterpret_cast<const char *>(p.data()), reinterpret_cast<char *>(out),
                                    int(p.size()), int(size)) == int(size);
       }},
      {"memcpy", [](const Bytes &in) { return in; },
       [](const Bytes &p, uint8_t *out, size_t size) {
         // Here p is the unpacked sample itself, so it holds size bytes. The entry shows what
         // plain copying costs.
         std::memcpy(out, p.data(), size);
         return true;
       }},
  };
}

// Places in the table of Codecs.
enum { kLzDecode, kEarlier, kZlib, kLibdeflate, kLz4 };

// MB means 1,000,000 bytes: 2,097,152 bytes in 0.001 s give about 2097.
double Mbs(size_t bytes, double seconds) { return bytes / seconds / 1e6; }

}  // namespace

// The exit code is 1 only when a codec failed its round trip. Speeds and packed sizes don't affect
// it.
int main(int argc, char **argv)
{
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::puts("usage: fa2_bench [FILE...]\n"
              "       fa2_bench --write-corpus DIR   (writes the corpus's samples as files)\n"
              "Decodes and packs a corpus with LzDecode, the earlier LzDecode (tests/bench), zlib,\n"
              "libdeflate, LZ4 and memcpy and prints MB/s (of uncompressed bytes) and sizes. The\n"
              "corpus: GPL-3 text, stl_algo.h, libstdc++, cmake, the IPA Gothic font (each up to\n"
              "2 MiB), a 512x512 RGB raw image (ImageMagick plasma, seed 1), and synthetic runs,\n"
              "4-letter text, random bytes, a repeated sentence; FILEs are added to it. The decoders\n"
              "take turns, so that a busy machine slows them alike.");
    return 0;
  }
  if (argc > 2 && std::strcmp(argv[1], "--write-corpus") == 0) {
    // The same corpus for fa2_decode_bench, which runs where these files and tools are not.
    int n = 0;
    // Passing 1 as argc keeps the option and DIR from being read as extra sample files.
    for (const Sample &s : Corpus(1, argv)) {
      std::string name = s.name;
      // "4 letters" becomes "4_letters". The cast is needed because isalnum is undefined for
      // negative char values.
      std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum((unsigned char)c); }, '_');
      char prefix[16];
      std::snprintf(prefix, sizeof prefix, "%02d-", n++);
      // The temporary stream is closed at the end of the statement, so each file is complete
      // before the next one starts.
      std::ofstream(std::string(argv[2]) + "/" + prefix + name, std::ios::binary)
          .write(reinterpret_cast<const char *>(s.data.data()), std::streamsize(s.data.size()));
    }
    return 0;
  }
  std::vector<Sample> corpus = Corpus(argc, argv);
  libdeflate_compressor *dc = libdeflate_alloc_compressor(9);
  libdeflate_decompressor *dd = libdeflate_alloc_decompressor();
  std::vector<Codec> codecs = Codecs(dc, dd);

  // Decoding: per sample and codec, time per call; mixed = sum of times.
  std::printf("Decoding, MB/s of output (x = speed relative to LzDecode)\n%-12s %9s", "sample", "bytes");
  for (const Codec &c : codecs) std::printf(" %24s", c.name);
  std::printf("\n");
  std::vector<double> total(codecs.size(), 0);
  std::vector<size_t> packedTotal(codecs.size(), 0);
  size_t bytesTotal = 0;
  bool allOk = true;
  for (const Sample &s : corpus) {
    std::printf("%-12.12s %9zu", s.name.c_str(), s.data.size());
    std::vector<Bytes> packed, out;
    std::vector<bool> ok;
    // The closures refer to packed and out, so they are built after the loop that fills both. k is
    // captured by value, since the loop variable is gone when they run.
    std::vector<std::function<void()>> runs;
    for (size_t k = 0; k < codecs.size(); ++k) {
      packed.push_back(codecs[k].compress(s.data));
      out.emplace_back(s.data.size());
      // The decoder must run before out is compared, which the order of && ensures. A failed codec
      // is still timed, and its column is marked.
      ok.push_back(codecs[k].decompress(packed[k], out[k].data(), out[k].size()) && out[k] == s.data);
      allOk &= ok[k];
    }
    for (size_t k = 0; k < codecs.size(); ++k)
      runs.push_back([&, k] { codecs[k].decompress(packed[k], out[k].data(), out[k].size()); });
    std::vector<double> t = TimeSideBySide(runs);
    for (size_t k = 0; k < codecs.size(); ++k) {
      // Summing times weights the mixed speed by work done: 1 MB at 100 MB/s and 1 MB at 400 MB/s
      // take 0.0125 s together, giving 160 MB/s, not the mean of 250.
      total[k] += t[k];
      packedTotal[k] += packed[k].size();
      // A ratio above 1 means faster than LzDecode: 2 ms against 0.5 ms prints 4.00x. Corpus adds
      // no empty samples, so the percentage never divides by zero.
      std::printf(" %10.0f (%5.2fx) %5.1f%%%s", Mbs(s.data.size(), t[k]), t[0] / t[k],
                  100.0 * packed[k].size() / s.data.size(), ok[k] ? "" : "!");
    }
    bytesTotal += s.data.size();
    std::printf("\n");
  }
  std::printf("%-12s %9zu", "mixed", bytesTotal);
  for (size_t k = 0; k < codecs.size(); ++k)
    std::printf(" %10.0f (%5.2fx) %5.1f%%", Mbs(bytesTotal, total[k]), total[0] / total[k],
                100.0 * packedTotal[k] / bytesTotal);
  std::printf("\n(columns: MB/s, speed relative to LzDecode, compressed size as %% of input)\n");
  // These ratios are the other way up from the table's: 3 s for the earlier decoder and 2 s for
  // LzDecode print 1.50x, so above 1 means LzDecode is the faster.
  std::printf("LzDecode on the mixed corpus: %.2fx the earlier LzDecode, %.2fx zlib inflate, %.2fx libdeflate\n\n",
              total[kEarlier] / total[kLzDecode], total[kZlib] / total[kLzDecode], total[kLibdeflate] / total[kLzDecode]);

  // Packing over the whole corpus. The fast level is timed side by side with its earlier route
  // (the parse's list of codes, then the stream written from it: what Compress did before it
  // wrote the codes as the parse found them); the others once each (the optimal parse is slow).
  struct Packer {
    const char *name;
    std::function<size_t(const Bytes &)> pack;
  };
  // The two fast routes must stay first, since the timing calls below name them as 0 and 1. The
  // last three reuse the codecs' compressors by reference.
  std::vector<Packer> packers = {
      {"fa2 fast", [](const Bytes &in) { return fa2::Compress(in.data(), in.size(), fa2::Level::fast).size(); }},
      {"fa2 fast, list", [](const Bytes &in) {
         return fa2::WriteStream(in.data(), in.size(), fa2::ParseFast(in.data(), in.size())).size();
       }},
      {"fa2 optimal", [](const Bytes &in) { return fa2::Compress(in.data(), in.size(), fa2::Level::optimal).size(); }},
      {"zlib level 9", [&](const Bytes &in) { return codecs[kZlib].compress(in).size(); }},
      {"libdeflate 9", [&](const Bytes &in) { return codecs[kLibdeflate].compress(in).size(); }},
      {"LZ4 HC 12", [&](const Bytes &in) { return codecs[kLz4].compress(in).size(); }},
  };
  const size_t kSideBySide = 2;  // the first two packers
  std::vector<size_t> sizes(packers.size(), 0);
  auto packAll = [&](size_t k) {
    // A timed run may be repeated, so the sum starts afresh each time instead of growing with
    // every pass.
    sizes[k] = 0;
    for (const Sample &s : corpus) sizes[k] += packers[k].pack(s.data);
  };
  // This yields the entries for packers 0 and 1. The loop below starts at kSideBySide and appends
  // the rest, which keeps seconds[k] in step with packers[k].
  std::vector<double> seconds = TimeSideBySide({[&] { packAll(0); }, [&] { packAll(1); }}, 4);
  for (size_t k = kSideBySide; k < packers.size(); ++k) {
    // steady_clock never goes back, so a change of the system time can't distort the figure.
    auto start = std::chrono::steady_clock::now();
    packAll(k);
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::printf("Packing the corpus\n%-14s %10s %12s %8s\n", "packer", "MB/s", "bytes", "ratio");
  for (size_t k = 0; k < packers.size(); ++k)
    std::printf("%-14s %10.1f %12zu %7.1f%%\n", packers[k].name, Mbs(bytesTotal, seconds[k]), sizes[k],
                100.0 * sizes[k] / bytesTotal);
  std::printf("fa2 fast: %.2fx the speed of its earlier route (parse list, then stream), same output: %s\n",
              seconds[1] / seconds[0], sizes[0] == sizes[1] ? "yes" : "NO");
  std::printf("Per sample, fa2 fast / optimal / zlib 9 sizes:\n");
  // sizes holds totals only, so each sample is packed again here, outside any timing.
  for (const Sample &s : corpus)
    std::printf("  %-12.12s %9zu %9zu %9zu\n", s.name.c_str(),
                fa2::Compress(s.data.data(), s.data.size(), fa2::Level::fast).size(),
                fa2::Compress(s.data.data(), s.data.size(), fa2::Level::optimal).size(), codecs[kZlib].compress(s.data).size());
  // The codecs still use dc and dd up to the per-sample sizes above, so they can't be freed
  // earlier.
  libdeflate_free_compressor(dc);
  libdeflate_free_decompressor(dd);
  if (!allOk) std::printf("A codec did not round-trip (marked !)\n");
  return allOk ? 0 : 1;
}
