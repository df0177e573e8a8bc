// Small helpers of the machine-file (.gps) reader and writer: a hexadecimal
// dump line, a big-endian 32-bit integer, and the turning of points into and
// out of a rotated frame about an origin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "%08X " of the offset, then "%02X " of every byte (no line end).
std::string HexDumpLine(int offset, const std::uint8_t* bytes, std::size_t length);

// b0·2^24 + b1·2^16 + b2·2^8 + b3, each byte unsigned, as a signed 32-bit value.
std::int32_t ReadBigEndianLong(const std::uint8_t bytes[4]);

// A point into the frame whose x axis points along frameBearing (degrees
// clockwise from north) about the origin, and back. A frame bearing of 90
// degrees leaves directions unchanged.
void ToRotatedFrame(double originX, double originY, double frameBearing, double* x, double* y);
void FromRotatedFrame(double originX, double originY, double frameBearing, double* x, double* y);
