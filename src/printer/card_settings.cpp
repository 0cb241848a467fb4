/*
 * Ties each card setting to an INI section and key through one table of accessors, built once and
 * shared by reading and writing, so a key in the table is always both read and written. Reading
 * starts from the CardSettings defaults, so a key missing from the file keeps its default, and
 * then clamps the values through MendCardSettings. Writing works on a copy of the settings and
 * reports success only when the file update succeeds and no write failed.
 */
#include "printer/card_settings.h"

#include "platform/codepage.h"
#include "session/ini_file.h"

#include <algorithm>

namespace printer {

using platform::literals::operator""_cp;

namespace {

// Turns a member pointer into an accessor a key can store: the member is fixed at compile time, so
// each instantiation is a plain function that returns a pointer into the settings object it is
// given.
template <int CardSettings::*M>
CardSettingField integer(CardSettings& s) { return &(s.*M); }
template <bool CardSettings::*M>
CardSettingField boolean(CardSettings& s) { return &(s.*M); }

// Adds the same six keys to a font's section; the character set is stored as an integer under
// "Skrypt".
template <CardFont CardSettings::*F>
void addFont(std::vector<CardSettingKey>& keys, const std::string& section) {
  keys.push_back({section, "Nazwa Czcionki", [](CardSettings& s) -> CardSettingField { return &(s.*F).name; }});
  keys.push_back({section, "Wielkosc Czcionki", [](CardSettings& s) -> CardSettingField { return &(s.*F).size; }});
  keys.push_back({section, "Skrypt", [](CardSettings& s) -> CardSettingField { return &(s.*F).charset; }});
  keys.push_back({section, "Podkreślenie"_cp, [](CardSettings& s) -> CardSettingField { return &(s.*F).underline; }});
  keys.push_back({section, "Pogrubienie", [](CardSettings& s) -> CardSettingField { return &(s.*F).bold; }});
  keys.push_back({section, "Pochylenie", [](CardSettings& s) -> CardSettingField { return &(s.*F).italic; }});
}

// Keys are read and written in this order. "Drukowac" repeats, told apart by its section;
// "Paragraf" and "Filie" get no such key, so paragraphs and the branch table are never switched
// off from the file.
std::vector<CardSettingKey> makeKeys() {
  const std::string heading = "Hasło"_cp, callNumbers = "Sygnatury", udc = "UKD",
                    inventory = "Inwentarz", branches = "Filie";
  std::vector<CardSettingKey> k = {
      {"Marginesy", "Dolny", integer<&CardSettings::marginBottom>},
      {"Marginesy", "Górny"_cp, integer<&CardSettings::marginTop>},
      {"Marginesy", "Prawy", integer<&CardSettings::marginRight>},
      {"Marginesy", "Lewy", integer<&CardSettings::marginLeft>},
      {"Marginesy", "Prawy Sygnatury", integer<&CardSettings::callNumberMargin>},
      {"Wymiary Karty", "Szerokość"_cp, integer<&CardSettings::cardWidth>},
      {"Wymiary Karty", "Wysokość"_cp, integer<&CardSettings::cardHeight>},
      {"Liczba Kart Do Druku", "Liczba", integer<&CardSettings::copies>},
      {"Marginesy Wydruku", "Górny"_cp, integer<&CardSettings::printOffsetTop>},
      {"Marginesy Wydruku", "Lewy", integer<&CardSettings::printOffsetLeft>},
      {"Sposób Wydruku"_cp, "Poziomo", boolean<&CardSettings::landscape>},
      {heading, "Drukowac", boolean<&CardSettings::printHeading>},
      {callNumbers, "Drukowac", boolean<&CardSettings::printCallNumbers>},
      {udc, "Drukowac", boolean<&CardSettings::printUdc>},
      {inventory, "Drukowac", boolean<&CardSettings::printInventory>},
  };
  addFont<&CardSettings::headingFont>(k, heading);
  addFont<&CardSettings::callNumberFont>(k, callNumbers);
  addFont<&CardSettings::paragraphFont>(k, "Paragraf");
  addFont<&CardSettings::udcFont>(k, udc);
  addFont<&CardSettings::inventoryFont>(k, inventory);
  addFont<&CardSettings::branchFont>(k, branches);
  k.push_back({branches, "Liczba kolumn", integer<&CardSettings::branchColumns>});
  k.push_back({branches, "Liczba wierszy", integer<&CardSettings::branchRows>});
  k.push_back({branches, "Wysokosc wierszy", integer<&CardSettings::branchRowHeight>});
  k.push_back({"Sygnatura", "Podkreslenie", boolean<&CardSettings::callNumberUnderline>});
  return k;
}

}  // namespace

const std::vector<CardSettingKey>& CardSettingKeys() {
  // Built on the first call only; every later call returns the same vector.
  static const std::vector<CardSettingKey> keys = makeKeys();
  return keys;
}

// For example, "cards" gives "cards/" and the file name, "cards/" or "cards\" get the name
// appended as is, and an empty folder gives the bare name.
std::string CardSettingsPath(const std::string& folder) {
  if (folder.empty()) return kCardSettingsFileName;
  const char last = folder.back();
  return folder + (last == '/' || last == '\\' ? "" : "/") + kCardSettingsFileName;
}

CardSettings ReadCardSettings(const session::IniFile& ini) {
  CardSettings s;
  for (const CardSettingKey& k : CardSettingKeys()) {
    CardSettingField field = k.field(s);
    // The field's current default is passed as the fallback, so a key absent from the file leaves
    // it unchanged.
    if (int** i = std::get_if<int*>(&field)) **i = ini.ReadInteger(k.section, k.key, **i);
    else if (bool** b = std::get_if<bool*>(&field)) **b = ini.ReadBool(k.section, k.key, **b);
    else if (std::string** t = std::get_if<std::string*>(&field)) **t = ini.ReadString(k.section, k.key, **t);
  }
  // Clamping here keeps out-of-range file values from ever reaching the layout or the preview.
  MendCardSettings(s);
  return s;
}

CardSettings ReadCardSettingsFile(const std::string& folder) {
  session::IniFile ini(CardSettingsPath(folder));
  return ReadCardSettings(ini);
}

bool WriteCardSettings(session::IniFile& ini, const CardSettings& settings) {
  // The accessors need a non-const CardSettings, so they run on this copy and the caller's
  // settings stay untouched.
  CardSettings s = settings;
  ini.DeferWrites();
  for (const CardSettingKey& k : CardSettingKeys()) {
    CardSettingField field = k.field(s);
    if (int** i = std::get_if<int*>(&field)) ini.WriteInteger(k.section, k.key, **i);
    else if (bool** b = std::get_if<bool*>(&field)) ini.WriteBool(k.section, k.key, **b);
    else if (std::string** t = std::get_if<std::string*>(&field)) ini.WriteString(k.section, k.key, **t);
  }
  // False when the file update fails or when any of the writes above failed.
  return ini.UpdateFile() && !ini.WriteFailed();
}

bool WriteCardSettingsFile(const std::string& folder, const CardSettings& settings) {
  session::IniFile ini(CardSettingsPath(folder));
  return WriteCardSettings(ini, settings);
}

void MendCardSettings(CardSettings& s) {
  // The preview divides the card's width by the columns; no copies would print nothing and look
  // like success; a card of 0 mm makes an empty bitmap and one of metres one too large to
  // allocate; a font taller than the card lays every line off it.
  const auto clamp = [](int& value, CardSettingRange range) { value = std::clamp(value, range.lo, range.hi); };
  // Each value is clamped on its own: margins are not checked against the card's width, and only
  // font sizes are limited, not font names or character sets.
  clamp(s.branchColumns, kBranchColumnsRange);
  clamp(s.branchRows, kBranchRowsRange);
  clamp(s.branchRowHeight, kBranchRowHeightRange);
  clamp(s.copies, kCopiesRange);
  for (int* margin : {&s.marginLeft, &s.marginRight, &s.marginTop, &s.marginBottom}) clamp(*margin, kMarginRange);
  clamp(s.callNumberMargin, kCallNumberMarginRange);
  clamp(s.printOffsetLeft, kPrintOffsetRange);
  clamp(s.printOffsetTop, kPrintOffsetRange);
  clamp(s.cardWidth, kCardWidthRange);
  clamp(s.cardHeight, kCardHeightRange);
  for (CardFont* font : {&s.headingFont, &s.callNumberFont, &s.paragraphFont, &s.udcFont, &s.inventoryFont, &s.branchFont})
    clamp(font->size, kFontSizeRange);
}

}  // namespace printer
