/*
 * Reads the fields and data of one 12-byte directory entry from a span, in the buffer's byte
 * order. Field reads the fixed parts: tag at 0, type at 2, count at 4, value at 8, each 0 for a
 * null entry. Data go through DataOffset or ElementAt. These place the data in the 4-byte value
 * field or at the offset it holds, and check the range before any load. TypeSize links the two
 * paths: when count times size exceeds 4 bytes, the data lie out of line.
 */
#include "app/pictures/TiffEntry.h"

#include <algorithm>

// An unknown type gives 0, which makes DataSize 0, so such an entry's data count as in line.
std::uint32_t CTiffEntry::TypeSize(std::uint16_t type) {
  switch (type) {
  case 1:
  case 2:
  case 6:
  case 7:
    return 1;
  case 3:
  case 8:
    return 2;
  case 4:
  case 9:
  case 11:
  case 13:
    return 4;
  case 5:
  case 10:
  case 12:
    return 8;
  default:
    return 0;
  }
}

// Type 13 shares LONG's limit. The writer uses this limit to decide whether a moved offset still
// fits the entry's own type.
std::uint32_t CTiffEntry::IntegerLimit(std::uint16_t type) {
  switch (type) {
  case TypeByte:
    return 0xFF;
  case 6: // SBYTE
    return 0x7F;
  case TypeShort:
    return 0xFFFF;
  case 8: // SSHORT
    return 0x7FFF;
  case TypeLong:
  case TypeIfd:
    return 0xFFFFFFFF;
  case TypeSLong:
    return 0x7FFFFFFF;
  default:
    return 0;
  }
}

bool CTiffEntry::IsAbsent() const {
  return IsNull() || (Tag() == 0 && Type() == 0);
}

std::uint16_t CTiffEntry::Tag() const {
  return Field<std::uint16_t>(0);
}

std::uint16_t CTiffEntry::Type() const {
  return Field<std::uint16_t>(2);
}

std::uint32_t CTiffEntry::Count() const {
  return Field<std::uint32_t>(4);
}

std::uint32_t CTiffEntry::RawValue() const {
  return Field<std::uint32_t>(8);
}

std::uint64_t CTiffEntry::DataSize() const {
  // Widened before multiplying: a RATIONAL count of 0xFFFFFFFF gives about 34 billion bytes
  // instead of wrapping to a small number.
  return std::uint64_t{Count()} * TypeSize(Type());
}

std::size_t CTiffEntry::DataOffset() const {
  if (IsNull())
    ThrowTiffError(kTiffBadParameter);
  // In-line data begin at the value field, 8 bytes into the entry, whose 12 bytes the
  // constructor's caller has checked.
  if (!IsOutOfLine())
    return m_offset + 8;
  const std::uint32_t offset = RawValue();
  if (!tarsel::bytes::inside(offset, DataSize(), m_bytes.size()))
    ThrowTiffError(kTiffOutOfBounds);
  return offset;
}

// A null entry gives 0 without throwing, but out-of-line data outside the buffer throw through
// DataOffset. Sizes 4, 8 and 0 all load 32 bits.
std::uint32_t CTiffEntry::Value() const {
  if (IsNull())
    return 0;
  const std::size_t at = DataOffset();
  switch (TypeSize(Type())) {
  case 1:
    return TiffLoad<std::uint8_t>(m_bytes, at, m_little);
  case 2:
    return TiffLoad<std::uint16_t>(m_bytes, at, m_little);
  default:
    return TiffLoad<std::uint32_t>(m_bytes, at, m_little);
  }
}

std::size_t CTiffEntry::ElementAt(std::uint32_t index, std::size_t width) const {
  if (IsNull() || index >= Count())
    ThrowTiffError(kTiffOutOfBounds);
  const std::uint64_t position = std::uint64_t{index} * width;
  // In-line elements are bounded by the 4-byte value field, not the buffer. For example, a SHORT
  // at index 2 starts at position 4 and fails.
  std::uint64_t start = m_offset + 8;
  std::uint64_t limit = m_offset + 12;
  if (IsOutOfLine()) {
    start = RawValue();
    // Out of line, the buffer's end is the limit; the index was already checked against the count.
    limit = m_bytes.size();
  }
  if (!tarsel::bytes::inside(start + position, width, limit))
    ThrowTiffError(kTiffOutOfBounds);
  return start + position;
}

std::uint32_t CTiffEntry::Element32(std::uint32_t index) const {
  return TiffLoad<std::uint32_t>(m_bytes, ElementAt(index, 4), m_little);
}

std::uint16_t CTiffEntry::Element16(std::uint32_t index) const {
  return TiffLoad<std::uint16_t>(m_bytes, ElementAt(index, 2), m_little);
}

std::uint32_t CTiffEntry::ShortOrLong(std::uint32_t index) const {
  switch (Type()) {
  case TypeShort:
    return Element16(index);
  case TypeLong:
    return Element32(index);
  default:
    ThrowTiffError(kTiffBadParameter);
  }
}

std::string CTiffEntry::Text() const {
  if (IsNull() || Type() != TypeAscii)
    ThrowTiffError(kTiffBadParameter);
  // For ASCII, DataSize equals Count, so DataOffset has already checked that all Count bytes lie
  // inside.
  const std::span<const BYTE> text = m_bytes.subspan(DataOffset(), Count());
  const auto nul = std::find(text.begin(), text.end(), BYTE{0});
  return std::string(text.begin(), nul);
}

// A RATIONAL is 8 bytes, so its value field always holds an offset, and both words are read from
// there.
TiffRational CTiffEntry::Rational() const {
  if (IsNull())
    return {};
  const std::uint32_t offset = RawValue();
  return {TiffLoad<std::uint32_t>(m_bytes, offset, m_little),
          TiffLoad<std::uint32_t>(m_bytes, std::size_t{offset} + 4, m_little)};
}
