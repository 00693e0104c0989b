// The decoder keeps to LZ4's discipline: named ends, every length checked against what remains
// before it is used, one failure exit. While both ends are far, whole codes are taken from the
// flag word at once and copies are wide; near either end, one bit and one byte at a time.
#include "archive/lz_decode.h"

#include <string.h>

namespace {

enum {
  kLongOffsetBase = 256,   // V of the four longer offset forms starts as 256 + B
  kLongPairBase = 257,     // smallest distance of the long two-byte form
  kEndValue = 2047,        // N of the end code
  kFastCodeBits = 19,      // the most flag bits of one code: 0 0, 0 0 0 0, xxxx, 0 0 0 0 1 xxxx
  kFastCodeBytes = 2,      // the most bytes of one match code: offset B and length B
  kWideCopy = 32,          // room the wide copies need beyond the bytes they must move
  kMaxMatch = 282
};

unsigned LoadWord(const unsigned char *p)
{
  return (unsigned)p[0] | (unsigned)p[1] << 8 | (unsigned)p[2] << 16 | (unsigned)p[3] << 24;
}

// Number of leading 1 bits of a word that has its unused bits cleared.
unsigned LeadingOnes(unsigned word)
{
  return word == 0xFFFFFFFFu ? 32 : (unsigned)__builtin_clz(~word);
}

// Copies a match whose distance and length were checked; op + length + kWideCopy lies within
// the output, so the 8-byte steps may run up to 7 bytes past the match.
void CopyMatchWide(unsigned char *op, unsigned distance, unsigned length)
{
  const unsigned char *from = op - distance;
  unsigned char *const end = op + length;
  if (distance >= 8) {
    do {
      memcpy(op, from, 8);
      op += 8;
      from += 8;
    } while (op < end);
  } else if (distance == 1) {
    memset(op, op[-1], length);
  } else {
    // The output repeats with period distance, so it repeats with every multiple of it too:
    // each copy doubles the period it may take from.
    unsigned period = distance;
    while (op < end) {
      unsigned n = period < (unsigned)(end - op) ? period : (unsigned)(end - op);
      memcpy(op, op - period, n);
      op += n;
      period *= 2;
    }
  }
}

}  // namespace

int LzDecode(unsigned char *destination, unsigned int capacity,
             const unsigned char *source, unsigned int sourceSize,
             unsigned int *decodedSize)
{
  const unsigned char *ip = source;
  const unsigned char *const iend = source + sourceSize;
  unsigned char *op = destination;
  unsigned char *const oend = destination + capacity;
  unsigned word = 0;  // the flag word's remaining bits, the next one in bit 31
  unsigned left = 0;  // how many bits of the word remain

  // A new flag word is read only when its first bit is needed; bytes taken after the last bit
  // of a word therefore stand in front of the next word.
#define LZ_TAKE_BIT(bit)                        \
  do {                                          \
    if (left == 0) {                            \
      if (iend - ip < 4) goto fail;             \
      word = LoadWord(ip);                      \
      ip += 4;                                  \
      left = 32;                                \
    }                                           \
    (bit) = word >> 31;                         \
    word <<= 1;                                 \
    --left;                                     \
  } while (0)
#define LZ_TAKE_BYTE(byte)                      \
  do {                                          \
    if (ip == iend) goto fail;                  \
    (byte) = *ip++;                             \
  } while (0)
#define LZ_SHIFT_IN(value, count)               \
  do {                                          \
    for (int k_ = 0; k_ < (count); ++k_) {      \
      unsigned b_;                              \
      LZ_TAKE_BIT(b_);                          \
      (value) = (value) * 2 + b_;               \
    }                                           \
  } while (0)

  for (;;) {
    if (left == 0) {
      if (iend - ip < 4) goto fail;
      word = LoadWord(ip);
      ip += 4;
      left = 32;
    }

    // Every leading 1 bit is a literal: take the whole run at once.
    unsigned run = LeadingOnes(word);
    if (run != 0) {
      if ((unsigned)(iend - ip) < run || (unsigned)(oend - op) < run) goto fail;
      if (iend - ip >= kWideCopy && oend - op >= kWideCopy)
        memcpy(op, ip, kWideCopy);
      else
        memcpy(op, ip, run);
      op += run;
      ip += run;
      word = run < 32 ? word << run : 0;
      left -= run;
      continue;
    }

    unsigned distance, length;
    if (left >= kFastCodeBits && iend - ip >= kFastCodeBytes) {
      // The whole code lies in this word: decode it from the word's bits directly.
      unsigned w = word << 1;
      if (w & 0x80000000u) {
        unsigned b = *ip++;
        if (!(w & 0x40000000u)) {
          distance = b + 1;
          word <<= 3;
          left -= 3;
        } else {
          unsigned n = b * 8 + ((w >> 27) & 7);
          word <<= 6;
          left -= 6;
          if (n == kEndValue) break;
          distance = n + kLongPairBase;
        }
        length = 2;
      } else {
        w <<= 1;  // the two 0 bits taken; the offset selector follows
        unsigned zeros = (unsigned)__builtin_clz(w | 0x08000000u);  // at most 4
        unsigned used = 2 + (zeros < 4 ? zeros + 1 : 4);
        w = word << used;
        unsigned b = *ip++;
        unsigned extra = zeros == 0 ? 1 : zeros;
        unsigned v = (zeros == 0 ? b : kLongOffsetBase + b);
        v = (v << extra) | (w >> (32 - extra));
        w <<= extra;
        used += extra;
        distance = v + 1;

        unsigned lzeros = (unsigned)__builtin_clz(w | 0x04000000u);  // at most 5
        switch (lzeros) {
          case 0: length = 3; used += 1; break;
          case 1: length = 4; used += 2; break;
          case 2: length = 5 + ((w >> 28) & 1); used += 4; break;
          case 3: length = 7 + ((w >> 26) & 3); used += 6; break;
          case 4: length = 11 + ((w >> 23) & 15); used += 9; break;
          default: length = 27 + *ip++; used += 5; break;
        }
        word <<= used;
        left -= used;
      }
    } else {
      // Near the end of a word or of the input: one part at a time, in stream order.
      unsigned bit, b;
      word <<= 1;  // the 0 bit seen above
      --left;
      LZ_TAKE_BIT(bit);
      if (bit) {
        unsigned longForm;
        LZ_TAKE_BIT(longForm);
        LZ_TAKE_BYTE(b);
        if (!longForm) {
          distance = b + 1;
        } else {
          unsigned n = b;
          LZ_SHIFT_IN(n, 3);
          if (n == kEndValue) break;
          distance = n + kLongPairBase;
        }
        length = 2;
      } else {
        unsigned zeros = 0;
        for (;;) {
          LZ_TAKE_BIT(bit);
          if (bit || zeros == 3) break;
          ++zeros;
        }
        if (!bit) zeros = 4;  // 0 0 0 0: no closing 1
        LZ_TAKE_BYTE(b);
        unsigned v = zeros == 0 ? b : kLongOffsetBase + b;
        LZ_SHIFT_IN(v, zeros == 0 ? 1 : (int)zeros);
        distance = v + 1;

        unsigned lzeros = 0;
        for (;;) {
          LZ_TAKE_BIT(bit);
          if (bit || lzeros == 4) break;
          ++lzeros;
        }
        if (!bit) lzeros = 5;
        length = 0;
        switch (lzeros) {
          case 0: length = 3; break;
          case 1: length = 4; break;
          case 2: LZ_SHIFT_IN(length, 1); length += 5; break;
          case 3: LZ_SHIFT_IN(length, 2); length += 7; break;
          case 4: LZ_SHIFT_IN(length, 4); length += 11; break;
          default: LZ_TAKE_BYTE(b); length = 27 + b; break;
        }
      }
    }

    if (distance > (unsigned)(op - destination) || length > (unsigned)(oend - op)) goto fail;
    if ((unsigned)(oend - op) >= kMaxMatch + kWideCopy) {
      CopyMatchWide(op, distance, length);
      op += length;
    } else {
      // Near the end of the output: byte by byte, exactly the match.
      const unsigned char *from = op - distance;
      for (unsigned i = 0; i < length; ++i) op[i] = from[i];
      op += length;
    }
  }
#undef LZ_TAKE_BIT
#undef LZ_TAKE_BYTE
#undef LZ_SHIFT_IN

  *decodedSize = (unsigned)(op - destination);
  return 1;

fail:
  return 0;
}
