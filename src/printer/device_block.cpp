/*
 * Converts printer settings to and from a byte block and back. EncodeDeviceBlock fills a zeroed
 * buffer with little-endian 16- and 32-bit fields and NUL-padded texts. The public part gets Qt's
 * page size, tray, duplex and colour as codes, and the private part stores the exact values again.
 * ReadBlockHeader checks the sizes, magic and version, and DecodeDeviceBlock and BlockPrinterName
 * read only blocks it calls ours. Decoding prefers the private part's exact page size and tray,
 * and keeps the caller's values where the stored ones are out of range.
 */
#include "printer/device_block.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace printer {

namespace {

// Offsets of the public part.
constexpr std::size_t kLayoutVersion = 32, kSize = 36, kDriverExtra = 38, kFields = 40,
                      kOrientation = 44, kPaper = 46, kCopies = 54, kSource = 56, kQuality = 58,
                      kColour = 60, kDuplex = 62, kYResolution = 64, kFormName = 70;
// Which public fields hold a value.
constexpr std::uint32_t kFieldBits = 0x1 | 0x2 | 0x100 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x10000;

// Offsets of our private part, from its start.
constexpr char kMagic[8] = {'Z', 'U', 'V', 'A', 'D', 'E', 'V', 0};
constexpr std::uint32_t kVersion = 1;
// The last field, at 292, ends at byte 296 of the 320 reserved, so the rest of the private part
// stays zero.
constexpr std::size_t kPVersion = 8, kPName = 12, kPNameSize = 256, kPPageId = 268, kPPageWidth = 272,
                      kPPageHeight = 276, kPDuplex = 280, kPSource = 284, kPCollate = 288, kPColour = 292;

// Writes the low 16 bits low byte first: 156 becomes the bytes 0x9C, 0x00.
void put16(std::string& b, std::size_t at, int v) {
  b[at] = char(v & 0xFF);
  b[at + 1] = char((v >> 8) & 0xFF);
}
void put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
}
unsigned get16(const std::string& b, std::size_t at) {
  // A field running past the end reads as 0 rather than as partial bytes, so a short block reads
  // as zero fields.
  if (at + 2 > b.size()) return 0;
  return unsigned((unsigned char)b[at]) | (unsigned((unsigned char)b[at + 1]) << 8);
}
// Reinterprets the 16 bits as signed, so the bytes 0xFF, 0xFF read as -1.
std::int16_t getShort(const std::string& b, std::size_t at) { return std::int16_t(get16(b, at)); }
std::int32_t get32(const std::string& b, std::size_t at) {
  if (at + 4 > b.size()) return 0;
  std::uint32_t v = 0;
  // Builds the value from the highest byte down: the bytes 0x50, 0x34, 0x03, 0x00 give 0x33450,
  // that is 210000.
  for (int i = 3; i >= 0; --i) v = (v << 8) | (unsigned char)b[at + std::size_t(i)];
  return std::int32_t(v);
}
// A NUL-terminated text in a field of n bytes, cut at n - 1.
void putText(std::string& b, std::size_t at, std::size_t n, const std::string& text) {
  // Copies at most n - 1 bytes into the zero-filled buffer, so the field keeps a closing NUL and a
  // longer text is cut.
  std::memcpy(&b[at], text.data(), std::min(text.size(), n - 1));
}
std::string getText(const std::string& b, std::size_t at, std::size_t n) {
  if (at >= b.size()) return {};
  // Takes at most n bytes, fewer when the block ends first, and stops at the first NUL; a field
  // without one gives all its bytes.
  const std::string field = b.substr(at, std::min(n, b.size() - at));
  return field.substr(0, field.find('\0'));
}

// The paper codes of the public part for the common sizes; any other is a user size (256), named
// in the form name.
constexpr std::pair<QPageSize::PageSizeId, int> kPaperCodes[] = {
    {QPageSize::Letter, 1},      {QPageSize::Tabloid, 3},     {QPageSize::Ledger, 4},
    {QPageSize::Legal, 5},       {QPageSize::Executive, 7},   {QPageSize::A3, 8},
    {QPageSize::A4, 9},          {QPageSize::A5, 11},         {QPageSize::JisB4, 12},
    {QPageSize::JisB5, 13},      {QPageSize::Folio, 14},      {QPageSize::Envelope10, 20},
    {QPageSize::EnvelopeDL, 27}, {QPageSize::EnvelopeC5, 28}, {QPageSize::A6, 70},
};
int paperCode(QPageSize::PageSizeId id) {
  for (const auto& [size, code] : kPaperCodes)
    if (size == id) return code;
  // A size with no table entry gets 256, and its name goes into the form-name field.
  return 256;
}

// The tray codes of the public part, in the order of Qt's paper sources.
int sourceCode(QPrinter::PaperSource source) {
  constexpr int codes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15};
  const int s = int(source);
  // The Qt enum value indexes the table directly; a value past its thirteen entries gets 7.
  return s >= 0 && s < int(std::size(codes)) ? codes[s] : 7;
}

int duplexCode(QPrinter::DuplexMode duplex) {
  switch (duplex) {
    case QPrinter::DuplexLongSide: return 2;
    case QPrinter::DuplexShortSide: return 3;
    // DuplexNone and DuplexAuto both become 1; the private part keeps the Qt value so that
    // decoding can tell them apart.
    default: return 1;
  }
}

}  // namespace

std::string EncodeDeviceBlock(const std::string& printerName, const platform::DeviceSettings& s) {
  // Zero-filled so that text padding, unset fields and the tail of the private part read as zero.
  std::string b(kPublicSize + kPrivateSize, '\0');
  putText(b, 0, kDeviceNameSize, printerName);
  put16(b, kLayoutVersion, 0x0401);
  put16(b, kSize, int(kPublicSize));
  put16(b, kDriverExtra, int(kPrivateSize));
  put32(b, kFields, kFieldBits);
  put16(b, kOrientation, s.orientation == QPageLayout::Landscape ? 2 : 1);
  put16(b, kPaper, paperCode(s.pageSize.id()));
  // The same range that decoding clamps to.
  put16(b, kCopies, std::clamp(s.copies, 1, 9999));
  put16(b, kSource, sourceCode(s.source));
  put16(b, kQuality, s.resolution);
  put16(b, kColour, s.colour == QPrinter::GrayScale ? 1 : 2);
  put16(b, kDuplex, duplexCode(s.duplex));
  put16(b, kYResolution, s.resolution);
  putText(b, kFormName, 32, s.pageSize.name().toStdString());

  const std::size_t p = kPublicSize;
  std::memcpy(&b[p], kMagic, sizeof kMagic);
  put32(b, p + kPVersion, kVersion);
  putText(b, p + kPName, kPNameSize, printerName);
  const QSizeF size = s.pageSize.size(QPageSize::Millimeter);
  put32(b, p + kPPageId, std::uint32_t(s.pageSize.id()));
  // Thousandths of a millimetre, rounded: A4's 210 mm width is stored as 210000.
  put32(b, p + kPPageWidth, std::uint32_t(std::lround(size.width() * 1000)));
  put32(b, p + kPPageHeight, std::uint32_t(std::lround(size.height() * 1000)));
  put32(b, p + kPDuplex, std::uint32_t(s.duplex));
  put32(b, p + kPSource, std::uint32_t(s.source));
  put32(b, p + kPCollate, s.collate ? 1 : 0);
  put32(b, p + kPColour, std::uint32_t(s.colour));
  return b;
}

BlockHeader ReadBlockHeader(const std::string& bytes) {
  BlockHeader h;
  h.deviceName = getText(bytes, 0, kDeviceNameSize);
  // For a block written here this is 156 + 320 = 476.
  h.declaredSize = std::size_t(get16(bytes, kSize)) + get16(bytes, kDriverExtra);
  h.complete = bytes.size() >= kPublicSize && bytes.size() >= h.declaredSize;
  // The size checks come first, so memcmp runs only when complete already guarantees at least 476
  // bytes.
  h.ours = h.complete && get16(bytes, kSize) == kPublicSize && get16(bytes, kDriverExtra) == kPrivateSize &&
           std::memcmp(bytes.data() + kPublicSize, kMagic, sizeof kMagic) == 0 &&
           get32(bytes, kPublicSize + kPVersion) == std::int32_t(kVersion);
  return h;
}

bool DecodeDeviceBlock(const std::string& b, platform::DeviceSettings& s) {
  if (!ReadBlockHeader(b).ours) return false;
  const std::size_t p = kPublicSize;
  // Works on a copy that is assigned only at the end, so a false return leaves the caller's
  // settings untouched and fields the block lacks keep their values.
  platform::DeviceSettings d = s;
  d.orientation = getShort(b, kOrientation) == 2 ? QPageLayout::Landscape : QPageLayout::Portrait;
  d.copies = std::clamp(int(getShort(b, kCopies)), 1, 9999);
  d.colour = getShort(b, kColour) == 1 ? QPrinter::GrayScale : QPrinter::Color;
  // The public codes 2 and 3 decide; otherwise the private Qt value separates DuplexAuto from no
  // duplex.
  switch (getShort(b, kDuplex)) {
    case 2: d.duplex = QPrinter::DuplexLongSide; break;
    case 3: d.duplex = QPrinter::DuplexShortSide; break;
    default: d.duplex = get32(b, p + kPDuplex) == QPrinter::DuplexAuto ? QPrinter::DuplexAuto
                                                                       : QPrinter::DuplexNone;
  }
  d.resolution = getShort(b, kYResolution);  // the printer keeps its own when out of range
  const std::int32_t source = get32(b, p + kPSource);
  // A tray outside Qt's range leaves the caller's tray.
  if (source >= 0 && source <= int(QPrinter::LastPaperSource)) d.source = QPrinter::PaperSource(source);
  d.collate = get32(b, p + kPCollate) != 0;

  const std::int32_t id = get32(b, p + kPPageId);
  const double width = get32(b, p + kPPageWidth) / 1000.0, height = get32(b, p + kPPageHeight) / 1000.0;
  // A standard id other than Custom wins; failing that, the stored size is used when each side is
  // between 1 and 10000 mm; failing both, the caller's page size stays.
  if (id >= 0 && id <= int(QPageSize::LastPageSize) && id != int(QPageSize::Custom))
    d.pageSize = QPageSize(QPageSize::PageSizeId(id));
  else if (width >= 1 && height >= 1 && width <= 10000 && height <= 10000)
    d.pageSize = QPageSize(QSizeF(width, height), QPageSize::Millimeter);
  s = d;
  return true;
}

std::string BlockPrinterName(const std::string& block) {
  if (!ReadBlockHeader(block).ours) return {};
  return getText(block, kPublicSize + kPName, kPNameSize);
}

}  // namespace printer
