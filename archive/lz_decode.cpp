// The decoder keeps to the discipline of fast LZ decoders that trust nothing: named ends, every
// length checked against what remains before it is used, one failure exit. Two loops share the
// work. The fast loop runs while both ends are far: it counts down steps that cannot reach
// either end, decodes each code from the flag word's bits at once and copies wide. The careful
// tail takes the rest one bit and one byte at a time in stream order, with every check. Both
// take the codes' shapes from one table, packed at compile time into constants that are picked
// from by shifting, so neither reads a table in memory.
#include "archive/lz_decode.h"

#include <cpuid.h>
#include <stdlib.h>
#include <string.h>

namespace {

// ---------------------------------------------------------------------------------------------
// The codes' shapes

enum {
    kLongOffsetBase = 256,  // V of the four longer offset forms starts as 256 + B
    kLongPairBase = 257,    // smallest distance of the long two-byte form
    kEndValue = 2047,       // N of the end code
    kPairShortBits = 3,     // 0 1 0, then B
    kPairLongBits = 6,      // 0 1 1, then B, then xxx
    kMatchLeadBits = 2,     // 0 0 before the offset code
    kFarDistance = 8192     // no match reaches further back
};

// The offset code: its selector (1, 0 1, 0 0 1, 0 0 0 1 or 0 0 0 0), then B, then low bits of V.
struct OffsetShape {
    unsigned selectorBits;
    unsigned lowBits;
    unsigned long256;  // 1 when V starts as 256 + B
};
constexpr OffsetShape kOffsetShapes[] = {
    {1, 1, 0},  // 1 B x          distance 1 to 512
    {2, 1, 1},  // 0 1 B x        513 to 1024
    {3, 2, 1},  // 0 0 1 B xx     1025 to 2048
    {4, 3, 1},  // 0 0 0 1 B xxx  2049 to 4096
    {4, 4, 1},  // 0 0 0 0 B xxxx 4097 to 8192
};
constexpr unsigned kOffsetForms = sizeof kOffsetShapes / sizeof kOffsetShapes[0];

// The length code: leading 0 bits closed by a 1 (none after five), extra bits, or a byte.
struct LengthShape {
    unsigned prefixBits;
    unsigned extraBits;
    unsigned base;
    unsigned byte;  // 1 when B follows (after all of the code's bits)
};
constexpr LengthShape kLengthShapes[] = {
    {1, 0, 3, 0},   // 1
    {2, 0, 4, 0},   // 0 1
    {3, 1, 5, 0},   // 0 0 1 x
    {4, 2, 7, 0},   // 0 0 0 1 xx
    {5, 4, 11, 0},  // 0 0 0 0 1 xxxx
    {5, 0, 27, 1},  // 0 0 0 0 0 B
};
constexpr unsigned kLengthForms = sizeof kLengthShapes / sizeof kLengthShapes[0];

// The longest code other than a literal, in flag bits: 0 0, the longest offset code, the
// longest length code with extra bits. The fast loop relies on it being under 32: a code's bits
// then shift a 32-bit word by less than its width, and run into the next flag word at most.
constexpr unsigned LongestCode()
{
    unsigned offset = 0, length = 0;
    for (const OffsetShape& s : kOffsetShapes)
        if (s.selectorBits + s.lowBits > offset) offset = s.selectorBits + s.lowBits;
    for (const LengthShape& s : kLengthShapes)
        if (s.prefixBits + s.extraBits > length) length = s.prefixBits + s.extraBits;
    return kMatchLeadBits + offset + length;
}
constexpr unsigned kLongestCode = LongestCode();
static_assert(kLongestCode == 19 && kLongestCode < 32, "0 0, 0 0 0 0 B xxxx, 0 0 0 0 1 xxxx");

// The offset form that the selector's first bits (most significant first, count of them)
// choose: the number of 0 bits before the first 1, or the last form when none comes in time.
constexpr unsigned OffsetFormOf(unsigned bits, unsigned count)
{
    unsigned form = 0;
    while (form + 1 < kOffsetForms && !(bits >> (count - 1 - form) & 1)) ++form;
    return form;
}
constexpr unsigned LengthFormOf(unsigned bits, unsigned count)
{
    unsigned form = 0;
    while (form + 1 < kLengthForms && form < count && !(bits >> (count - 1 - form) & 1)) ++form;
    return form;
}

// Packed constants: one nibble (or bit) per index, picked by shifting, never loaded.
template <typename F>
constexpr unsigned long long PackNibbles(unsigned count, F value)
{
    unsigned long long packed = 0;
    for (unsigned i = 0; i < count; ++i) packed |= (unsigned long long)(value(i) & 0xF) << (4 * i);
    return packed;
}
constexpr unsigned long long PackBytes(unsigned count, unsigned (*value)(unsigned))
{
    unsigned long long packed = 0;
    for (unsigned i = 0; i < count; ++i) packed |= (unsigned long long)(value(i) & 0xFF) << (8 * i);
    return packed;
}
// Sixteen values below 16, one for each of the 16 patterns of four bits: as the nibbles of one
// 64-bit constant, picked with one shift where registers are 64 bits wide, and as two 32-bit
// planes of two bits each (the values' high and low halves) where a 64-bit shift would take
// several instructions.
struct Packed16 {
    unsigned long long nibbles;
    unsigned high;
    unsigned low;
};
template <typename F>
constexpr Packed16 Pack16(F value)
{
    Packed16 p = {0, 0, 0};
    for (unsigned i = 0; i < 16; ++i) {
        p.nibbles |= (unsigned long long)(value(i) & 0xF) << (4 * i);
        p.high |= (value(i) >> 2 & 3) << (2 * i);
        p.low |= (value(i) & 3) << (2 * i);
    }
    return p;
}
inline unsigned Pick(const Packed16& p, unsigned index)
{
    if (sizeof(void*) >= 8) return (unsigned)(p.nibbles >> (4 * index)) & 0xF;
    return (p.high >> (2 * index) & 3) * 4 + (p.low >> (2 * index) & 3);
}
inline unsigned Nibble(unsigned long long packed, unsigned index)
{
    return (unsigned)(packed >> (4 * index)) & 0xF;
}
inline unsigned Byte(unsigned long long packed, unsigned index)
{
    return (unsigned)(packed >> (8 * index)) & 0xFF;
}

// By offset form (the careful tail).
constexpr unsigned long long kLowBitsByForm =
    PackNibbles(kOffsetForms, [](unsigned f) { return kOffsetShapes[f].lowBits; });
constexpr unsigned kLong256ByForm = (unsigned)PackNibbles(kOffsetForms, [](unsigned f) { return kOffsetShapes[f].long256; });
// By length form (the careful tail).
constexpr unsigned long long kExtraBitsByForm =
    PackNibbles(kLengthForms, [](unsigned f) { return kLengthShapes[f].extraBits; });
constexpr unsigned long long kLengthBaseByForm =
    PackBytes(kLengthForms, [](unsigned f) { return kLengthShapes[f].base; });
constexpr unsigned kByteLengthByForm = (unsigned)PackNibbles(kLengthForms, [](unsigned f) { return kLengthShapes[f].byte; });

// By the four selector bits after 0 0 (the fast loop): the flag bits from the code's first bit
// to the end of the offset code, and the low bits of V among them.
constexpr Packed16 kOffsetEndBySelector = Pack16([](unsigned sel) {
    const OffsetShape& s = kOffsetShapes[OffsetFormOf(sel, 4)];
    return kMatchLeadBits + s.selectorBits + s.lowBits;
});
constexpr Packed16 kLowBitsBySelector =
    Pack16([](unsigned sel) { return kOffsetShapes[OffsetFormOf(sel, 4)].lowBits; });
constexpr unsigned kLong256BySelector = [] {
    unsigned packed = 0;
    for (unsigned sel = 0; sel < 16; ++sel) packed |= kOffsetShapes[OffsetFormOf(sel, 4)].long256 << sel;
    return packed;
}();

// By the length code's first four bits (the fast loop): its bit count, taking 0 0 0 0 as the
// byte form (0 0 0 0 1 has the four bits of its form more), and the correction that turns the
// code's bits, read as a number, into the length: that number is 2^extra + the extra bits for a
// closed prefix and 0 for the byte form.
constexpr unsigned kFourZeros = 4;
constexpr Packed16 kLengthBitsByFirstFour = Pack16([](unsigned first) {
    const LengthShape& s = kLengthShapes[LengthFormOf(first, 4) == kFourZeros ? kLengthForms - 1 : LengthFormOf(first, 4)];
    return s.prefixBits + s.extraBits;
});
constexpr unsigned kClosedFive = kLengthForms - 2;  // 0 0 0 0 1 xxxx
constexpr unsigned kLengthBitsFiveClosed =
    kLengthShapes[kClosedFive].prefixBits + kLengthShapes[kClosedFive].extraBits -
    (kLengthShapes[kLengthForms - 1].prefixBits + kLengthShapes[kLengthForms - 1].extraBits);
// Length = number + correction - kCorrectionBias, kept as a nibble; for 0 0 0 0 the correction
// of 0 0 0 0 1 xxxx, and the byte form adds back what sets it apart (see DecodeMatch).
constexpr unsigned kCorrectionBias = 8;
constexpr Packed16 kLengthCorrectionByFirstFour = Pack16([](unsigned first) {
    unsigned f = LengthFormOf(first, 4);
    if (f == kFourZeros) f = kClosedFive;
    const LengthShape& s = kLengthShapes[f];
    return s.base - (1u << s.extraBits) + kCorrectionBias;
});
// The byte form: the number is 0, the correction that of 0 0 0 0 1 xxxx.
constexpr unsigned kByteFormAddend =
    kLengthShapes[kLengthForms - 1].base -
    (kLengthShapes[kClosedFive].base - (1u << kLengthShapes[kClosedFive].extraBits));

static_assert(kLengthBitsByFirstFour.nibbles == 0x1111111122224465ull, "1, 0 1, 0 0 1 x, 0 0 0 1 xx, 0 0 0 0 (B)");
static_assert(kOffsetEndBySelector.nibbles == 0x444444445555779Aull, "offset ends for the selector forms");
static_assert(kLengthBitsFiveClosed == 4 && kByteFormAddend == 32, "the two five-bit length forms");

// ---------------------------------------------------------------------------------------------
// Reading and copying

inline unsigned LoadWord(const unsigned char* p)
{
    return (unsigned)p[0] | (unsigned)p[1] << 8 | (unsigned)p[2] << 16 | (unsigned)p[3] << 24;
}

// The number of leading 1 bits of the word, 32 when all are: the literals that come next.
inline unsigned LeadingOnes(unsigned word)
{
    if (sizeof(void*) >= 8) return (unsigned)__builtin_clzll(~((unsigned long long)word << 32));
    return word == 0xFFFFFFFFu ? 32 : (unsigned)__builtin_clz(~word);  // two 32-bit halves cost more
}

// Bits [from, from + count) of w counted from bit 31, as a number; count 0 gives 0.
inline unsigned BitsAt(unsigned w, unsigned from, unsigned count)
{
    return (w << from) >> 1 >> (31 - count);
}

inline void Copy8(unsigned char* to, const unsigned char* from) { memcpy(to, from, 8); }

// Room the wide copies take past a match's end: a match of length up to 32 and distance 8 or
// more is four 8-byte moves; longer ones go on in 8-byte moves.
enum { kMatchSlack = 32 };

// Copies a match whose distance and length were checked, with kMatchSlack bytes of room in the
// output past it, which later codes overwrite.
inline void CopyMatchWide(unsigned char* op, unsigned distance, unsigned length)
{
    const unsigned char* from = op - distance;
    if (sizeof(void*) < 8 && distance >= 8) {
        // A 32-bit build moves eight bytes as two words: sixteen bytes first, then the rest, as
        // most matches are short.
        Copy8(op, from);
        Copy8(op + 8, from + 8);
        if (length > 16) {
            unsigned char* const end = op + length;
            op += 16;
            from += 16;
            do {
                Copy8(op, from);
                Copy8(op + 8, from + 8);
                op += 16;
                from += 16;
            } while (op < end);
        }
    } else if (distance >= 8) {
        // Each 8-byte move reads only bytes written before it.
        Copy8(op, from);
        Copy8(op + 8, from + 8);
        Copy8(op + 16, from + 16);
        Copy8(op + 24, from + 24);
        if (length > 32) {
            unsigned char* const end = op + length;
            op += 32;
            from += 32;
            do {
                Copy8(op, from);
                Copy8(op + 8, from + 8);
                op += 16;
                from += 16;
            } while (op < end);
        }
    } else if (distance == 1) {
        memset(op, op[-1], length);
    } else {
        // Distance 2 to 7: the first eight bytes one by one, each from the byte distance before;
        // the output then repeats with a period of eight or more (the smallest multiple of the
        // distance that is), so the rest goes eight bytes at a time.
        for (unsigned k = 0; k < 8; ++k) op[k] = from[k];
        unsigned period = (unsigned)(0x0E0C0A0809080000ull >> (8 * distance)) & 0xFF;  // 8 9 8 10 12 14
        unsigned char* const end = op + length;
        for (op += 8; op < end; op += 8) memcpy(op, op - period, 8);
    }
}

// ---------------------------------------------------------------------------------------------
// The fast loop

struct DecodeState {
    const unsigned char* ip;
    unsigned char* op;
    unsigned word;  // the flag word's remaining bits, the next one in bit 31, zeros below
    unsigned left;  // how many bits of the word remain
};

// What one step of the fast loop may take at most: a flag word, a literal run copied as 32
// bytes, then a code's two bytes with the next flag word read between or before them (all read
// whole); and a literal run's 32 bytes, the longest match and its slack written.
enum {
    kLiteralCopy = 32,
    kMaxMatch = 282,
    kStepInput = 4 + kLiteralCopy + 4 + 2,
    kStepOutput = kLiteralCopy + kMaxMatch + kMatchSlack
};

enum StepsResult { kStepsDone, kStepsEnded, kStepsFailed };

// A code other than a literal from the 32 bits w, whose bit 31 is its first bit (a 0); b is its
// first byte. Gives the flag bits it takes and, for a match, the distance and the length less
// what a length byte adds; byteForm tells whether one follows.
struct Code {
    unsigned used;
    unsigned distance;
    unsigned length;  // 0: the end code
    unsigned byteForm;
};

inline Code DecodeCode(unsigned w, unsigned b)
{
    Code c;
    if (w & 0x40000000u) {  // 0 1: a two-byte match
        // Short or long form by a mask, not a branch: the two are mixed without pattern.
        unsigned longForm = w >> 29 & 1;
        unsigned mask = 0u - longForm;
        unsigned n = b * 8u + (w >> 26 & 7);
        c.used = kPairShortBits + ((kPairLongBits - kPairShortBits) & mask);
        c.distance = ((n + kLongPairBase) & mask) | ((b + 1) & ~mask);
        c.length = 2u - 2u * (unsigned)(n == kEndValue && longForm);
        c.byteForm = 0;
        return c;
    }
    // 0 0: the four bits after it hold the whole selector; it picks the offset's bit counts.
    unsigned sel = w >> 26;
    unsigned end = Pick(kOffsetEndBySelector, sel);
    unsigned low = Pick(kLowBitsBySelector, sel);
    unsigned v = ((kLong256BySelector >> sel & 1) << 8) + b;
    c.distance = (v << low | BitsAt(w, end - low, low)) + 1;
    // The length code: its bits as a number plus a correction picked by its first four bits.
    unsigned lw = w << end;
    unsigned first = lw >> 28;
    unsigned bits = Pick(kLengthBitsByFirstFour, first) + ((unsigned)(lw >> 27 == 1) * kLengthBitsFiveClosed);
    c.used = end + bits;
    c.byteForm = lw >> 27 == 0;
    c.length = (lw >> (32 - bits)) + Pick(kLengthCorrectionByFirstFour, first) - kCorrectionBias;
    return c;
}

// Runs up to `steps` steps, each a literal run (perhaps none) and one other code. The caller
// sees to it that no step can reach an end. Only while fewer than kFarDistance bytes are out
// can a distance reach before the start.
template <bool kCheckDistance>
__attribute__((always_inline)) inline StepsResult FastStepsBody(DecodeState& s, unsigned steps,
                                                                 const unsigned char* destination)
{
    const unsigned char* ip = s.ip;
    unsigned char* op = s.op;
    unsigned word = s.word;
    unsigned left = s.left;
    StepsResult result = kStepsDone;
    for (; steps != 0; --steps) {
        if (left == 0) {
            word = LoadWord(ip);
            ip += 4;
            left = 32;
        }
        unsigned run = LeadingOnes(word);
        memcpy(op, ip, kLiteralCopy);
        op += run;
        ip += run;
        left -= run;
        word <<= run & 31;  // a run of 32 leaves no bits, whatever the word holds
        if (left == 0) continue;

        Code c;
        unsigned lengthByte;
        c = DecodeCode(word, ip[0]);
        if (c.used <= left) {
            lengthByte = ip[1];
            ip += 1 + c.byteForm;
            word <<= c.used;
            left -= c.used;
        } else {
            // The code runs into the next flag word. That word stands after the first byte
            // when the bits before that byte are all here: the pair's three, or the match's
            // 0 0 and selector, whose first 1 (or fourth 0) lies within the bits that remain.
            unsigned byteAt = word & 0x40000000u ? (unsigned)kPairShortBits : Pick(kOffsetEndBySelector, word >> 26) - Pick(kLowBitsBySelector, word >> 26);
            unsigned before = byteAt <= left;
            unsigned next = LoadWord(ip + before);
            c = DecodeCode(word | next >> left, before ? ip[0] : ip[4]);
            lengthByte = ip[5];
            ip += 5 + c.byteForm;
            word = next << (c.used - left);
            left += 32 - c.used;
        }
        if (c.length == 0) {
            result = kStepsEnded;
            break;
        }
        unsigned length = c.length + (c.byteForm ? kByteFormAddend + lengthByte : 0);
        if (kCheckDistance && c.distance > (unsigned)(op - destination)) {
            result = kStepsFailed;
            break;
        }
        CopyMatchWide(op, c.distance, length);
        op += length;
    }
    s.ip = ip;
    s.op = op;
    s.word = word;
    s.left = left;
    return result;
}

StepsResult FastSteps(DecodeState& s, unsigned steps, const unsigned char* destination)
{
    return s.op - destination < kFarDistance ? FastStepsBody<true>(s, steps, destination)
                                             : FastStepsBody<false>(s, steps, destination);
}

// The same steps for x86-64 processors with BMI2 and LZCNT: shifts by a count in any register
// that leave the flags alone, and a one-cycle count of leading zeros, shorten the chain from one
// code's bits to the next code's. Chosen at run time, and only by 64-bit builds.
__attribute__((target("bmi2,lzcnt"))) StepsResult FastStepsBmi2(DecodeState& s, unsigned steps,
                                                                 const unsigned char* destination)
{
    return s.op - destination < kFarDistance ? FastStepsBody<true>(s, steps, destination)
                                             : FastStepsBody<false>(s, steps, destination);
}

// CPUID leaf 7 tells BMI2 (EBX bit 8), leaf 0x80000001 LZCNT (ECX bit 5). Asked once: in a
// virtual machine each CPUID traps to the host. FA2_DECODER_PORTABLE in the environment keeps the
// portable steps, so that the tests and the benchmark can run both on the same processor.
int DetectBmi2()
{
    if (getenv("FA2_DECODER_PORTABLE") != NULL) return 0;
    unsigned a, b, c, d;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d) || !(b & 1u << 8)) return 0;
    return __get_cpuid(0x80000001u, &a, &b, &c, &d) && (c & 1u << 5);
}

inline int HasBmi2()
{
    if (sizeof(void*) < 8) return 0;
    static const int bmi2 = DetectBmi2();
    return bmi2;
}

// ---------------------------------------------------------------------------------------------
// The careful tail

struct CarefulReader {
    DecodeState& s;
    const unsigned char* iend;

    // A new flag word is read only when its first bit is needed; bytes taken after the last
    // bit of a word therefore stand in front of the next word.
    int Bit(unsigned* bit)
    {
        if (s.left == 0) {
            if (iend - s.ip < 4) return 0;
            s.word = LoadWord(s.ip);
            s.ip += 4;
            s.left = 32;
        }
        *bit = s.word >> 31;
        s.word <<= 1;
        --s.left;
        return 1;
    }
    int ShiftIn(unsigned* value, unsigned count)
    {
        for (; count != 0; --count) {
            unsigned bit;
            if (!Bit(&bit)) return 0;
            *value = *value * 2 + bit;
        }
        return 1;
    }
    int Byte(unsigned* byte)
    {
        if (s.ip == iend) return 0;
        *byte = *s.ip++;
        return 1;
    }
    // Counts 0 bits up to the first 1 or up to `most` of them, whichever comes first.
    int Zeros(unsigned most, unsigned* zeros)
    {
        for (*zeros = 0; *zeros < most; ++*zeros) {
            unsigned bit;
            if (!Bit(&bit)) return 0;
            if (bit) break;
        }
        return 1;
    }
};

// Decodes the rest one code at a time, every part of it taken and checked in stream order.
int CarefulTail(DecodeState& s, const unsigned char* iend, unsigned char* destination, unsigned char* oend)
{
    CarefulReader in = {s, iend};
    for (;;) {
        unsigned bit, b;
        if (!in.Bit(&bit)) return 0;
        if (bit) {
            if (!in.Byte(&b) || s.op == oend) return 0;
            *s.op++ = (unsigned char)b;
            continue;
        }
        unsigned distance, length;
        if (!in.Bit(&bit)) return 0;
        if (bit) {
            unsigned longForm;
            if (!in.Bit(&longForm) || !in.Byte(&b)) return 0;
            if (longForm) {
                if (!in.ShiftIn(&b, 3)) return 0;
                if (b == kEndValue) return 1;
                distance = b + kLongPairBase;
            } else {
                distance = b + 1;
            }
            length = 2;
        } else {
            unsigned form;
            if (!in.Zeros(kOffsetForms - 1, &form) || !in.Byte(&b)) return 0;
            unsigned v = (kLong256ByForm >> (4 * form) & 1) * kLongOffsetBase + b;
            if (!in.ShiftIn(&v, Nibble(kLowBitsByForm, form))) return 0;
            distance = v + 1;
            if (!in.Zeros(kLengthForms - 1, &form)) return 0;
            length = 0;
            if (kByteLengthByForm >> (4 * form) & 1) {
                if (!in.Byte(&length)) return 0;
            } else if (!in.ShiftIn(&length, Nibble(kExtraBitsByForm, form))) {
                return 0;
            }
            length += Byte(kLengthBaseByForm, form);
        }
        if (distance > (unsigned)(s.op - destination) || length > (unsigned)(oend - s.op)) return 0;
        const unsigned char* from = s.op - distance;
        for (unsigned i = 0; i < length; ++i) s.op[i] = from[i];
        s.op += length;
    }
}

// Steps the fast loop can surely take before either end is near.
inline unsigned SafeSteps(const DecodeState& s, const unsigned char* iend, const unsigned char* oend)
{
    unsigned byInput = (unsigned)(iend - s.ip) / kStepInput;
    unsigned byOutput = (unsigned)(oend - s.op) / kStepOutput;
    return byInput < byOutput ? byInput : byOutput;
}

}  // namespace

int LzDecode(unsigned char* destination, unsigned int capacity,
             const unsigned char* source, unsigned int sourceSize,
             unsigned int* decodedSize)
{
    const unsigned char* const iend = source + sourceSize;
    unsigned char* const oend = destination + capacity;
    DecodeState s = {source, destination, 0, 0};
    const int bmi2 = HasBmi2();
    for (;;) {
        unsigned steps = SafeSteps(s, iend, oend);
        if (steps == 0) break;
        StepsResult r = bmi2 ? FastStepsBmi2(s, steps, destination) : FastSteps(s, steps, destination);
        if (r == kStepsFailed) return 0;
        if (r == kStepsEnded) {
            *decodedSize = (unsigned)(s.op - destination);
            return 1;
        }
    }
    if (!CarefulTail(s, iend, destination, oend)) return 0;
    *decodedSize = (unsigned)(s.op - destination);
    return 1;
}
