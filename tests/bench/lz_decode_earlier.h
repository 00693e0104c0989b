// The earlier FA2 decoder, kept for the benchmarks to print beside LzDecode. Same contract as
// LzDecode in archive/lz_decode.h.
#pragma once

int LzDecodeEarlier(unsigned char* destination, unsigned int capacity,
                    const unsigned char* source, unsigned int sourceSize,
                    unsigned int* decodedSize);
