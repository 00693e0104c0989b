#include "lz_encode.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace fa2 {
namespace {

constexpr unsigned kLiteralBits = 9;
constexpr unsigned kImpossible = 1u << 20;

unsigned PairBits(uint32_t distance)
{
  if (distance <= 256) return 11;
  if (distance <= kMaxPairDistance) return 14;
  return kImpossible;
}

unsigned OffsetBits(uint32_t distance)
{
  uint32_t v = distance - 1;
  if (v < 512) return 10;
  if (v < 1024) return 11;
  if (v < 2048) return 13;
  if (v < 4096) return 15;
  return 16;
}

unsigned LengthBits(uint32_t length)
{
  if (length == 3) return 1;
  if (length == 4) return 2;
  if (length <= 6) return 4;
  if (length <= 10) return 6;
  if (length <= 26) return 9;
  return 13;
}

unsigned MatchBits(uint32_t distance, uint32_t length)
{
  return length == 2 ? PairBits(distance) : 2 + OffsetBits(distance) + LengthBits(length);
}

struct Match {
  uint32_t length;
  uint32_t distance;
};

// Length of the common prefix of a and b, at most limit; eight bytes at a time.
size_t CommonLength(const uint8_t *a, const uint8_t *b, size_t limit)
{
  size_t n = 0;
  while (n + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return n + static_cast<size_t>(__builtin_ctzll(x ^ y)) / 8;  // little-endian
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// Binary-tree match finder over the window, one tree per leading byte pair. The trees are
// ordered by the bytes that follow and by age (newer nodes above older ones), so the search path
// of a position meets, for every length, the nearest earlier position matching at least that
// long: the matches it reports, in order of growing length, are the nearest ones of each
// length. With no depth limit that is exact, which the optimal parse needs.
class TreeMatchFinder {
 public:
  TreeMatchFinder(const uint8_t *data, size_t size)
      : data_(data), size_(size), head_(1 << 16, kNone), son_(2 * kSlots, kNone) {}

  // Reports the matches at pos (growing length and distance) into out and adds pos to its tree.
  // Every position must be passed, in order.
  size_t FindAndInsert(size_t pos, Match *out)
  {
    size_t limit = std::min<size_t>(kMaxMatch, size_ - pos);
    if (limit < 2) return 0;
    const uint8_t *cur = data_ + pos;
    unsigned h = cur[0] | cur[1] << 8;
    uint32_t node = head_[h];
    head_[h] = static_cast<uint32_t>(pos);
    uint32_t *smaller = &son_[2 * (pos & kSlotMask)];
    uint32_t *larger = smaller + 1;
    size_t lenSmaller = 2, lenLarger = 2;  // every node of this tree starts with the same pair
    size_t best = 1, count = 0;
    for (;;) {
      if (node == kNone || pos - node > kWindow) {
        *smaller = *larger = kNone;
        return count;
      }
      uint32_t *pair = &son_[2 * (node & kSlotMask)];
      const uint8_t *old = data_ + node;
      size_t len = std::min(lenSmaller, lenLarger);
      while (len < limit && old[len] == cur[len]) ++len;
      if (len > best) {
        best = len;
        out[count++] = {static_cast<uint32_t>(len), static_cast<uint32_t>(pos - node)};
        if (len == limit) {
          // The old node matches as far as any later search can look: pos replaces it.
          *smaller = pair[0];
          *larger = pair[1];
          return count;
        }
      }
      if (old[len] < cur[len]) {
        *smaller = node;
        smaller = &pair[1];
        node = *smaller;
        lenSmaller = len;
      } else {
        *larger = node;
        larger = &pair[0];
        node = *larger;
        lenLarger = len;
      }
    }
  }

  static constexpr size_t kMaxMatches = kMaxMatch;

 private:
  static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
  static constexpr size_t kSlots = 2 * kWindow;  // distance 8192 must not share a slot
  static constexpr size_t kSlotMask = kSlots - 1;
  const uint8_t *data_;
  size_t size_;
  std::vector<uint32_t> head_;
  std::vector<uint32_t> son_;
};

// Writes into a block sized for the longest stream the parse can give (every code at most 9 bits
// per byte it covers), so that bytes go out without a check each; the caller trims it.
class BitWriter {
 public:
  // Bytes a short run of literals may write past its end (StreamBound leaves room for them).
  static constexpr unsigned kLiteralSlack = 16;

  BitWriter(std::vector<uint8_t> &out, size_t capacity) : out_(out)
  {
    out_.resize(capacity);
    at_ = out_.data();
  }

  void Bit(unsigned bit) { Bits(bit & 1, 1); }
  // The count bits of value (which has none above them), most significant first.
  void Bits(uint32_t value, unsigned count)
  {
    if (count <= free_) {  // the usual case: all in the current word
      free_ -= count;
      word_ |= value << free_;
      return;
    }
    // The rest of this word, then a new word: the decoder reads it when it needs its first bit,
    // at the bytes that follow.
    unsigned later = count - free_;
    word_ |= static_cast<uint32_t>(uint64_t(value) >> later);
    Flush();
    wordAt_ = at_;
    at_ += 4;
    haveWord_ = true;
    free_ = 32 - later;
    word_ = later ? value << free_ : 0;
  }
  void Byte(unsigned value) { *at_++ = static_cast<uint8_t>(value); }
  // A run of literals: count 1 bits, each followed by its byte, in as few pieces as the flag
  // words allow (the bytes before a word's end stand in front of the next word). The data can be
  // read up to `end`.
  void Literals(const uint8_t *bytes, size_t count, const uint8_t *end)
  {
    while (count > 0) {
      if (free_ == 0) {
        Bits(1, 1);
        *at_++ = *bytes++;
        --count;
        continue;
      }
      unsigned n = count < free_ ? static_cast<unsigned>(count) : free_;
      free_ -= n;
      word_ |= static_cast<uint32_t>(((uint64_t(1) << n) - 1) << free_);
      if (n <= kLiteralSlack && end - bytes >= std::ptrdiff_t(kLiteralSlack)) {
        std::memcpy(at_, bytes, kLiteralSlack);  // whole, into the block's slack: no call
      } else {
        std::memcpy(at_, bytes, n);
      }
      at_ += n;
      bytes += n;
      count -= n;
    }
  }
  void Flush()
  {
    if (!haveWord_) return;
    for (int i = 0; i < 4; ++i) wordAt_[i] = static_cast<uint8_t>(word_ >> (8 * i));
  }
  size_t Size() const { return static_cast<size_t>(at_ - out_.data()); }

 private:
  std::vector<uint8_t> &out_;
  uint8_t *at_;
  uint8_t *wordAt_ = nullptr;
  uint32_t word_ = 0;
  unsigned free_ = 0;  // bits of the current word not yet written
  bool haveWord_ = false;
};

// Flag bits are written in as few pieces as the bytes between them allow.
void WriteMatch(BitWriter &w, uint32_t distance, uint32_t length)
{
  if (length == 2) {
    if (distance <= 256) {
      w.Bits(0b010, 3);
      w.Byte(distance - 1);
    } else {
      uint32_t n = distance - 257;
      w.Bits(0b011, 3);
      w.Byte(n >> 3);
      w.Bits(n & 7, 3);
    }
    return;
  }
  // 0 0 and the offset selector; B; the offset's low bits, followed by the length code.
  uint32_t v = distance - 1;
  unsigned selector, selectorBits, low, lowBits, byte;
  if (v < 512) {
    selector = 0b001, selectorBits = 3, byte = v >> 1, low = v & 1, lowBits = 1;
  } else if (v < 1024) {
    selector = 0b0001, selectorBits = 4, byte = (v - 512) >> 1, low = v & 1, lowBits = 1;
  } else if (v < 2048) {
    selector = 0b00001, selectorBits = 5, byte = (v - 1024) >> 2, low = v & 3, lowBits = 2;
  } else if (v < 4096) {
    selector = 0b000001, selectorBits = 6, byte = (v - 2048) >> 3, low = v & 7, lowBits = 3;
  } else {
    selector = 0, selectorBits = 6, byte = (v - 4096) >> 4, low = v & 15, lowBits = 4;
  }
  unsigned code, codeBits;
  if (length == 3) {
    code = 1, codeBits = 1;
  } else if (length == 4) {
    code = 1, codeBits = 2;
  } else if (length <= 6) {
    code = 0b0010 | (length - 5), codeBits = 4;
  } else if (length <= 10) {
    code = 0b000100 | (length - 7), codeBits = 6;
  } else if (length <= 26) {
    code = 0b000010000 | (length - 11), codeBits = 9;
  } else {
    code = 0, codeBits = 5;
  }
  w.Bits(selector, selectorBits);
  w.Byte(byte);
  w.Bits(low << codeBits | code, lowBits + codeBits);
  if (length >= 27) w.Byte(length - 27);
}

}  // namespace

unsigned CodeBits(const Code &code)
{
  return code.length == 1 ? kLiteralBits : MatchBits(code.distance, code.length);
}

uint64_t ParseBits(const std::vector<Code> &codes)
{
  uint64_t bits = kEndBits;
  for (const Code &c : codes) bits += CodeBits(c);
  return bits;
}

std::vector<Code> ParseOptimal(const uint8_t *data, size_t size)
{
  // Shortest path over positions; every code has a fixed bit cost, so the path is exact.
  constexpr uint64_t kUnreached = std::numeric_limits<uint64_t>::max();
  std::vector<uint64_t> cost(size + 1, kUnreached);
  std::vector<Code> via(size + 1);
  cost[0] = 0;
  TreeMatchFinder finder(data, size);
  std::vector<Match> matches(TreeMatchFinder::kMaxMatches);
  for (size_t i = 0; i < size; ++i) {
    const uint64_t here = cost[i];
    auto relax = [&](size_t to, uint64_t bits, uint32_t length, uint32_t distance) {
      if (bits < cost[to]) {
        cost[to] = bits;
        via[to] = {length, distance};
      }
    };
    relax(i + 1, here + kLiteralBits, 1, 0);
    size_t count = finder.FindAndInsert(i, matches.data());
    if (count == 0) continue;
    if (matches[0].distance <= kMaxPairDistance)
      relax(i + 2, here + PairBits(matches[0].distance), 2, matches[0].distance);
    uint32_t length = kMinMatch;
    for (size_t m = 0; m < count; ++m) {
      const uint64_t base = here + 2 + OffsetBits(matches[m].distance);
      for (; length <= matches[m].length; ++length)
        relax(i + length, base + LengthBits(length), length, matches[m].distance);
    }
  }
  std::vector<Code> codes;
  for (size_t at = size; at > 0; at -= via[at].length) codes.push_back(via[at]);
  std::reverse(codes.begin(), codes.end());
  return codes;
}

// The parse's small steps run at every position: kept inline whatever the compiler would judge.
#define kInline __attribute__((always_inline))

namespace {

// The fast parse hands its codes to a sink as it finds them: literals as runs (sink.Literals(at,
// count)) and matches (sink.Match(code)). ParseFast keeps them; Compress writes them out at once,
// without the list in between.
template <typename Sink>
void ParseFastInto(const uint8_t *data, size_t size, Sink &sink)
{
  // Each 3-byte prefix hash keeps its two latest positions: both are tried, with no chain to
  // follow, so the search has no loop whose end the processor must guess. A one-step lazy look
  // keeps a literal before a short match when the next position matches longer. Tables of 80 KiB in all: as fast as
  // half the size (the misses cost what the extra collisions did) and a little tighter.
  constexpr unsigned kHashBits = 13, kPairBits = 12;
  constexpr uint32_t kLazyBelow = 8;  // only a match shorter than this gets the lazy look
  constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
  std::vector<uint32_t> recent(2u << kHashBits, kNone);  // per hash: latest, then the one before
  std::vector<uint32_t> lastPair(1u << kPairBits, kNone);  // latest position of a pair's hash
  // The hashes of the pair and of the three bytes at p, from one four-byte read while the data
  // has four bytes there.
  auto prefix = [&](size_t p) kInline -> uint32_t {
    if (__builtin_expect(p + 4 <= size, 1)) {
      uint32_t v;
      std::memcpy(&v, data + p, 4);
      return v;
    }
    return data[p] | data[p + 1] << 8 | (p + 2 < size ? data[p + 2] << 16 : 0);
  };
  auto hash3 = [&](size_t p) kInline { return ((prefix(p) & 0xFFFFFF) * 2654435761u) >> (32 - kHashBits); };
  auto hash2 = [&](size_t p) kInline { return ((prefix(p) & 0xFFFF) * 2654435761u) >> (32 - kPairBits); };
  auto insert = [&](size_t p) kInline {
    if (p + 2 <= size) lastPair[hash2(p)] = static_cast<uint32_t>(p);
    if (p + 3 <= size) {
      uint32_t *slot = &recent[2 * hash3(p)];
      slot[1] = slot[0];
      slot[0] = static_cast<uint32_t>(p);
    }
  };
  // Longest match of at least 3 at p (nearest first among equals); does not insert p. An empty
  // slot (kNone) is out of reach like any position too far back.
  auto longest = [&](size_t p) kInline -> Code {
    Code best{0, 0};
    if (p + 3 > size) return best;
    size_t limit = std::min<size_t>(kMaxMatch, size - p);
    const uint32_t *slot = &recent[2 * hash3(p)];
    if (p == 0) return best;
    if (limit >= 8) {
      // Both candidates' first eight bytes at once, without a branch: a slot out of reach reads
      // the previous position instead and counts as no match. Only a candidate that matches all
      // eight is followed further.
      uint64_t here;
      std::memcpy(&here, data + p, 8);
      size_t len[2], node[2];
      for (int k = 0; k < 2; ++k) {
        node[k] = slot[k];
        bool reach = p - node[k] <= kWindow;
        size_t from = node[k] ^ ((node[k] ^ (p - 1)) & (static_cast<size_t>(reach) - 1));  // a select, not a jump
        uint64_t there;
        std::memcpy(&there, data + from, 8);
        uint64_t diff = here ^ there;
        size_t n = diff ? static_cast<size_t>(__builtin_ctzll(diff)) / 8 : 8;  // little-endian
        len[k] = reach ? n : 0;
      }
      int k = len[1] > len[0];  // the nearer one among equals
      if (len[k] == 8) len[k] = 8 + CommonLength(data + node[k] + 8, data + p + 8, limit - 8);
      best = {static_cast<uint32_t>(len[k]), static_cast<uint32_t>(p - node[k])};
    } else {
      for (int k = 0; k < 2; ++k) {
        size_t node = slot[k];
        if (p - node > kWindow) continue;
        size_t len = CommonLength(data + node, data + p, limit);
        if (len > best.length) best = {static_cast<uint32_t>(len), static_cast<uint32_t>(p - node)};
      }
    }
    if (best.length < kMinMatch) best = {0, 0};
    return best;
  };

  constexpr unsigned kSkipShift = 5;
  size_t i = 0, misses = 0;
  Code pending = longest(0);
  while (i < size) {
    // The latest earlier position of the pair's hash, read before i itself becomes the latest;
    // it is a pair only when its bytes say so.
    // Only looked for where no longer match was found.
    Code m = pending;
    uint32_t pairAt = kNone;
    if (m.length < kMinMatch && i + 2 <= size) {
      pairAt = lastPair[hash2(i)];
      if (pairAt != kNone && (data[pairAt] != data[i] || data[pairAt + 1] != data[i + 1])) pairAt = kNone;
    }
    insert(i);
    if (m.length >= kMinMatch) {
      if (m.length < kLazyBelow) {
        Code next = longest(i + 1);
        if (next.length > m.length) {
          sink.Literals(i, 1);
          ++i;
          pending = next;
          continue;
        }
      }
      sink.Match(m);
      // Inside a long match only its last positions are worth finding again.
      for (size_t k = m.length > 24 ? m.length - 8 : 1; k < m.length; ++k) insert(i + k);
      i += m.length;
    } else if (pairAt != kNone && i - pairAt <= kMaxPairDistance) {
      sink.Match({2, static_cast<uint32_t>(i - pairAt)});
      insert(i + 1);
      i += 2;
    } else {
      // Data that finds no match for a while (compressed or random) is skipped over faster and
      // faster, as literals that are neither searched nor indexed. A match halves the pace rather
      // than ending it: in a font or an image the short matches come too seldom to pay for a
      // search at every byte between them.
      size_t skip = std::min(++misses >> kSkipShift, size - i - 1);
      sink.Literals(i, 1 + skip);
      i += 1 + skip;
      pending = longest(i);
      continue;
    }
    misses >>= 1;
    pending = longest(i);
  }
}

// Keeps the codes in a list.
struct CodeList {
  std::vector<Code> &codes;
  void Literals(size_t, size_t count) { codes.insert(codes.end(), count, Code{1, 0}); }
  void Match(Code code) { codes.push_back(code); }
};

// Writes the codes into the stream as they come.
struct StreamOut {
  BitWriter &w;
  const uint8_t *data;
  size_t size;
  void Literals(size_t at, size_t count) { w.Literals(data + at, count, data + size); }
  void Match(Code code) { WriteMatch(w, code.distance, code.length); }
};

}  // namespace

std::vector<Code> ParseFast(const uint8_t *data, size_t size)
{
  std::vector<Code> codes;
  codes.reserve(size / 2 + 16);  // a literal-heavy parse then grows the block once at most
  CodeList list{codes};
  ParseFastInto(data, size, list);
  return codes;
}

namespace {

// Room for the longest stream of data: at most 9 bits per byte (a literal; every match costs
// less per byte it covers), a flag word started for the end code, and its byte; and the slack
// of the literal runs.
size_t StreamBound(size_t size) { return size + size / 8 + 16 + BitWriter::kLiteralSlack; }

void EndStream(BitWriter &w, std::vector<uint8_t> &out)
{
  w.Bits(0b011, 3);  // the end code: a long two-byte form with N = 2047
  w.Byte(0xFF);
  w.Bits(7, 3);
  w.Flush();
  out.resize(w.Size());
}

}  // namespace

std::vector<uint8_t> WriteStream(const uint8_t *data, size_t size, const std::vector<Code> &codes)
{
  std::vector<uint8_t> out;
  BitWriter w(out, StreamBound(size));
  size_t at = 0;
  for (const Code &c : codes) {
    if (c.length == 1) {
      w.Bit(1);
      w.Byte(data[at]);
    } else {
      WriteMatch(w, c.distance, c.length);
    }
    at += c.length;
  }
  EndStream(w, out);
  return out;
}

std::vector<uint8_t> Compress(const uint8_t *data, size_t size, Level level)
{
  if (level == Level::optimal) return WriteStream(data, size, ParseOptimal(data, size));
  std::vector<uint8_t> out;
  BitWriter w(out, StreamBound(size));
  StreamOut sink{w, data, size};
  ParseFastInto(data, size, sink);
  EndStream(w, out);
  return out;
}

}  // namespace fa2
