// The FA2 decoder as it stood before its fast loop and careful tail were split (kept for the
// benchmarks' side-by-side figure only; the program never links it). Same interface and same
// results as LzDecode, under the name LzDecodeEarlier.
// The decoder keeps to the discipline of fast LZ decoders that trust nothing: named ends, every
// length checked against what remains before it is used, one failure exit. While both ends are
// far, a code is decoded from the flag word's bits at once (from two words when it runs into the
// next one) and copies are wide; near the ends it goes one step at a time with every check, a
// code across two words one bit and one byte at a time in stream order.
#include "lz_decode_earlier.h"

#include <string.h>

namespace {

enum {
    kLongOffsetBase = 256,  // V of the four longer offset forms starts as 256 + B
    kLongPairBase = 257,    // smallest distance of the long two-byte form
    kEndValue = 2047,       // N of the end code
    kMaxCodeBytes = 2,      // the most bytes of one code: offset B and length B
    kLiteralSlack = 32,     // the fast loop copies a literal run (at most 32) as 32 bytes
    kMatchSlack = 16,       // wide match copies move up to 16 bytes at a time
    // Room the fast loop needs: a flag word, a literal run copied whole, and a code's two bytes
    // with the next flag word between them in the input; the literal copy, then the longest match and its slack in the output.
    kMaxMatch = 282,
    kFastInput = 4 + kLiteralSlack + 4 + kMaxCodeBytes,
    kFastOutput = kLiteralSlack + kMaxMatch + kMatchSlack
};

inline unsigned LoadWord(const unsigned char* p)
{
    return (unsigned)p[0] | (unsigned)p[1] << 8 | (unsigned)p[2] << 16 | (unsigned)p[3] << 24;
}

// The number of leading 1 bits of the word, 32 when all are: the literals that come next.
inline unsigned LiteralRun(unsigned word)
{
    return (unsigned)__builtin_clzll(~((unsigned long long)word << 32));
}

// Copies a match whose distance and length were checked, with kMatchSlack bytes of room in the
// output beyond it: the wide steps may write up to 15 bytes past the match, which later codes
// overwrite.
inline void CopyMatchWide(unsigned char* op, unsigned distance, unsigned length)
{
    const unsigned char* from = op - distance;
    unsigned char* const end = op + length;
    if (distance >= 16) {
        do {
            memcpy(op, from, 16);
            op += 16;
            from += 16;
        } while (op < end);
    } else if (distance >= 8) {
        do {
            memcpy(op, from, 8);
            op += 8;
            from += 8;
        } while (op < end);
    } else if (distance == 1) {
        memset(op, op[-1], length);
    } else {
        // Distance 2 to 7: the first eight bytes one by one, each from the byte distance before;
        // the output then repeats with a period of eight or more (the smallest multiple of the
        // distance that is), so the rest goes eight bytes at a time.
        for (unsigned k = 0; k < 8; ++k) op[k] = from[k];
        unsigned period = (unsigned)(0x0E0C0A0809080000ull >> (8 * distance)) & 0xFF;  // 8 9 8 10 12 14
        for (op += 8; op < end; op += 8) memcpy(op, op - period, 8);
    }
}

// A whole code other than a literal, decoded from the bits of w (the current word shifted so
// that the code's first bit, a 0, is bit 31; bits past the word's end read as 0). Reports the
// bits and bytes it takes; the caller uses the result only when those bits are all in the word.
struct Code {
    unsigned used;      // flag bits
    unsigned byteAt;    // flag bits taken before the first byte (the offset's or the pair's B)
    unsigned bytes;     // stream bytes
    unsigned distance;
    unsigned length;    // 0: the end code
};

inline Code DecodeFromWord(unsigned w, unsigned firstByte, unsigned secondByte)
{
    Code c;
    if (w & 0x40000000u) {  // 0 1: a two-byte match, short or long form chosen by a mask
        unsigned longForm = w >> 29 & 1;
        unsigned mask = 0u - longForm;
        unsigned n = firstByte * 8u + ((w >> 26) & 7);
        c.byteAt = 3;
        c.bytes = 1;
        c.used = 3 + 3 * longForm;
        c.distance = ((n + kLongPairBase) & mask) | ((firstByte + 1u) & ~mask);
        c.length = 2u - 2u * (unsigned)(n == kEndValue && longForm);
        return c;
    }
    // 0 0: the offset selector, B, its low bits; then the length code. Each form's counts are
    // picked from constants packed one per nibble or byte by its number of leading 0 bits, so
    // that no branch depends on the data: these codes are mixed too irregularly to predict.
    // The four bits after 0 0 hold the whole selector (1, 01, 001, 0001 or 0000); they pick
    // the offset code's bit count and its count of low bits from one nibble each.
    unsigned sel = w >> 26;  // 0 to 15: the code's first two bits are 0
    unsigned used = (unsigned)(0x444444445555779Aull >> (4 * sel)) & 0xF;  // 0 0 and selector and low bits
    unsigned extra = (unsigned)(0x1111111111112234ull >> (4 * sel)) & 0xF;  // low bits of V after B
    c.byteAt = used - extra;
    unsigned v = (((w >> 29) ^ 1) << 8) + firstByte;  // 256 + B unless the selector is 1
    v = (v << extra) | ((w << (used - extra)) >> (32 - extra));
    c.distance = v + 1;
    // Length code: lzeros 0 bits (at most five), a closing 1 after fewer than five, extra bits;
    // five 0 bits take the second byte instead.
    unsigned lw = w << used;
    unsigned lzeros = (unsigned)__builtin_clz(lw | 0x04000000u);  // 0 to 5
    unsigned prefix = (0x554321u >> (4 * lzeros)) & 0xF;
    unsigned extraBits = (0x042100u >> (4 * lzeros)) & 0xF;
    unsigned base = (unsigned)(0x1B0B07050403ull >> (8 * lzeros)) & 0xFF;
    unsigned isByte = lzeros >> 2 & lzeros & 1;  // lzeros == 5
    c.length = base + (unsigned)(((unsigned long long)(lw << prefix) << extraBits) >> 32) +
               (secondByte & (0u - isByte));
    c.bytes = 1 + isByte;
    // The length code's bit count, which the next code waits for, straight from its first bits
    // rather than from the slower bit scan: the first four pick it, and 0 0 0 0 1 has four more
    // than 0 0 0 0 0.
    unsigned lengthBits = (unsigned)(0x1111111122224465ull >> ((lw >> 26) & 0x3C)) & 0xF;
    used += lengthBits + ((unsigned)((lw >> 27) == 1) << 2);
    c.used = used;
    return c;
}

}  // namespace

int LzDecodeEarlier(unsigned char* destination, unsigned int capacity,
             const unsigned char* source, unsigned int sourceSize,
             unsigned int* decodedSize)
{
    const unsigned char* ip = source;
    const unsigned char* const iend = source + sourceSize;
    unsigned char* op = destination;
    unsigned char* const oend = destination + capacity;
    unsigned word = 0;  // the flag word's remaining bits, the next one in bit 31, zeros below
    unsigned left = 0;  // how many bits of the word remain

    // A new flag word is read only when its first bit is needed; bytes taken after the last bit
    // of a word therefore stand in front of the next word.
#define LZ_TAKE_BIT(bit)                            \
    do {                                            \
        if (left == 0) {                            \
            if (iend - ip < 4) goto fail;           \
            word = LoadWord(ip);                    \
            ip += 4;                                \
            left = 32;                              \
        }                                           \
        (bit) = word >> 31;                         \
        word <<= 1;                                 \
        --left;                                     \
    } while (0)
#define LZ_TAKE_BYTE(byte)                          \
    do {                                            \
        if (ip == iend) goto fail;                  \
        (byte) = *ip++;                             \
    } while (0)
#define LZ_SHIFT_IN(value, count)                   \
    do {                                            \
        for (unsigned k_ = 0; k_ < (count); ++k_) { \
            unsigned b_;                            \
            LZ_TAKE_BIT(b_);                        \
            (value) = (value) * 2 + b_;             \
        }                                           \
    } while (0)

    for (;;) {
        // Fast loop, while both ends are far: a run of literals (perhaps none), copied as 32
        // bytes at once, then one other code; no bound but the distance needs checking here.
        while (iend - ip >= kFastInput && oend - op >= kFastOutput) {
            if (left == 0) {
                word = LoadWord(ip);
                ip += 4;
                left = 32;
            }
            unsigned run = LiteralRun(word);
            memcpy(op, ip, kLiteralSlack);
            op += run;
            ip += run;
            left -= run;
            word = (unsigned)((unsigned long long)word << run);
            if (left == 0) continue;
            Code c = DecodeFromWord(word, ip[0], ip[1]);
            if (c.used <= left) {
                ip += c.bytes;
                word <<= c.used;  // c.used < 32: at most 19, or at most left when left < 32
                left -= c.used;
            } else {
                // The code runs into the next flag word. That word stands after the bytes the
                // code takes before its first bit from there: its first byte, when the bits
                // before that byte are all here (byteAt, read with zeros for the missing bits,
                // is within left exactly when they are). A second byte always comes later.
                unsigned before = c.byteAt <= left;
                unsigned next = LoadWord(ip + before);
                c = DecodeFromWord(word | next >> left, before ? ip[0] : ip[4], ip[5]);
                unsigned fromNext = c.used - left;
                ip += 4 + c.bytes;
                word = next << fromNext;
                left = 32 - fromNext;
            }
            if (c.length == 0) goto done;
            if (c.distance > (unsigned)(op - destination)) goto fail;
            CopyMatchWide(op, c.distance, c.length);
            op += c.length;
        }

        // Near either end: one step with every check.
        if (left == 0) {
            if (iend - ip < 4) goto fail;
            word = LoadWord(ip);
            ip += 4;
            left = 32;
        }

        // Every leading 1 bit is a literal: the whole run at once (the zeros below the word's
        // remaining bits end it at the word's end).
        unsigned run = word == 0xFFFFFFFFu ? 32 : (unsigned)__builtin_clz(~word);
        if (run != 0) {
            if ((unsigned)(iend - ip) < run || (unsigned)(oend - op) < run) goto fail;
            memcpy(op, ip, run);
            op += run;
            ip += run;
            word = (unsigned)((unsigned long long)word << run);
            left -= run;
            continue;
        }

        unsigned distance, length;
        Code c;
        if (iend - ip >= kMaxCodeBytes && (c = DecodeFromWord(word, ip[0], ip[1]), c.used <= left)) {
            ip += c.bytes;
            word <<= c.used;
            left -= c.used;
            if (c.length == 0) break;
            distance = c.distance;
            length = c.length;
        } else {
            // The code runs into the next flag word, or the input is nearly done.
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
                    LZ_SHIFT_IN(n, 3u);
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
                if (!bit) zeros = 4;  // 0 0 0 0 has no closing 1
                LZ_TAKE_BYTE(b);
                unsigned v = zeros == 0 ? b : kLongOffsetBase + b;
                LZ_SHIFT_IN(v, zeros == 0 ? 1u : zeros);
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
                case 2: LZ_SHIFT_IN(length, 1u); length += 5; break;
                case 3: LZ_SHIFT_IN(length, 2u); length += 7; break;
                case 4: LZ_SHIFT_IN(length, 4u); length += 11; break;
                default: LZ_TAKE_BYTE(b); length = 27 + b; break;
                }
            }
        }

        if (distance > (unsigned)(op - destination) || length > (unsigned)(oend - op)) goto fail;
        if ((unsigned)(oend - op) >= length + kMatchSlack) {
            CopyMatchWide(op, distance, length);
        } else {
            // Near the end of the output: byte by byte, exactly the match.
            const unsigned char* from = op - distance;
            for (unsigned i = 0; i < length; ++i) op[i] = from[i];
        }
        op += length;
    }
done:
#undef LZ_TAKE_BIT
#undef LZ_TAKE_BYTE
#undef LZ_SHIFT_IN

    *decodedSize = (unsigned)(op - destination);
    return 1;

fail:
    return 0;
}
