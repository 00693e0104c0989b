// The decompressor of FA2 archives: compressed directories and compressed entries.
#pragma once

// Decodes the stream of sourceSize bytes at source into destination, which holds capacity
// bytes, and stores the number of bytes produced in decodedSize. Returns 1 when the stream ended
// with its end code, 0 when it is damaged: a distance reaching before the start of the output,
// output beyond capacity, or a code that needs bytes past the end of the input (which includes a
// missing end code). Nothing is ever read or written outside the two buffers; on failure the
// destination holds whatever had been decoded, and decodedSize is left alone. Bytes of the
// destination past the decoded output may be overwritten by wide copies.
int LzDecode(unsigned char *destination, unsigned int capacity,
             const unsigned char *source, unsigned int sourceSize,
             unsigned int *decodedSize);
