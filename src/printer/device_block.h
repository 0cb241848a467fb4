#pragma once
// The device-settings block of a printer, as printer-settings files hold it: a public part of 156
// bytes in the layout the original platform gave it (device name, sizes, orientation, paper, copies,
// tray, quality, colour, duplex, resolution, form name; little-endian), then a private part of ours
// of a fixed size per version (a magic, the version, the full printer name, the exact page size and
// what the public part cannot hold). A print-to-file name is never part of it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/printing.h"

namespace printer {

constexpr std::size_t kPublicSize = 156;
constexpr std::size_t kPrivateSize = 320;  // version 1
constexpr std::size_t kDeviceNameSize = 32;

// The block of a printer of that name with those settings: kPublicSize + kPrivateSize bytes.
std::string EncodeDeviceBlock(const std::string& printerName, const platform::DeviceSettings& settings);

// What the first bytes of a block say (read from whatever is there, missing bytes as zero).
struct BlockHeader {
  std::string deviceName;          // the first 32 bytes up to the first NUL
  std::size_t declaredSize = 0;    // dmSize + dmDriverExtra
  bool complete = false;           // at least 156 bytes and the declared size are there
  bool ours = false;               // complete, dmSize 156 and a private part of ours
};
BlockHeader ReadBlockHeader(const std::string& bytes);

// The settings a block holds; false (settings untouched) for a block that is not ours.
bool DecodeDeviceBlock(const std::string& block, platform::DeviceSettings& settings);

// The full printer name in a block's private part ("" when the block is not ours).
std::string BlockPrinterName(const std::string& block);

}  // namespace printer
