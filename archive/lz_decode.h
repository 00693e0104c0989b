// The decompressor of FA2 archives: compressed directories and compressed entries.
#pragma once

// No stream decodes to more than this many bytes per stream byte: the longest match, 282 bytes,
// takes 25 bits (9 flag bits and two bytes). A size claimed beyond it marks a damaged archive
// before any memory is taken for it.
enum { kLzMaxExpansion = 91 };

// Decodes the stream of sourceSize bytes at source into destination, which holds capacity
// bytes, and stores the number of bytes produced in decodedSize. Returns 1 when the stream ended
// with its end code, 0 when it is damaged: a distance reaching before the start of the output,
// output beyond capacity, or a code that needs bytes past the end of the input (which includes a
// missing end code). Nothing is ever read or written outside the two buffers; on failure the
// destination holds whatever had been decoded, and decodedSize is left alone. Bytes of the
// destination past the decoded output may be overwritten by wide copies.
//
// 64-bit builds take steps compiled for BMI2 and LZCNT when the processor has both, unless the
// environment variable FA2_DECODER_PORTABLE is set (to anything): then, as in 32-bit builds, the
// portable steps. Both give the same results.
int LzDecode(unsigned char* destination, unsigned int capacity,
             const unsigned char* source, unsigned int sourceSize,
             unsigned int* decodedSize);
