#pragma once
// The zcard tool: lays the catalogue cards of a KARTA result out as the card window does and lists
// the measures, the laid-out lines and the layout's messages, so that a card can be checked by
// hand and compared line by line.
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace printer {

// args without the program name:
//   [--card N] [--settings FILE] [--set SECTION/KEY=VALUE]... [--screen-dpi N] [--printer-dpi N]
//   [--measure fonts|fixed] [--utf8] [--ops preview|print] [--png PREFIX] [--pdf FILE] CARDTEXT
// CARDTEXT is a file, or "-" for in: CP1250 (UTF-8 with --utf8), lines ending in CR LF or LF.
// --settings names a file in the form of "Zuva_kar.ini" (none is looked for otherwise: the
// defaults); each --set (UTF-8) overrides one of its keys, read through the same table and limits.
// Without --printer-dpi and --pdf texts are measured as on the preview (screen resolution, default
// 96); with either on a PDF printer of that resolution (--pdf alone: 300 dpi), as the card window
// with a printer lays out. --measure fixed measures without fonts and cannot
// be combined with --png or --pdf.
// Writes to out, UTF-8 with LF and TAB between fields: "measures" and the layout's measures, then
// per card (all, or card N) a "card" line, its laid-out lines (kind, X, Y, text) and, when the
// layout left something out, one "message" line with what the card window's error box shows (the
// first messages, LF between them, and "Dalszych komunikatów: " with the count of the rest).
// The drawings use that one layout, as the card window previews and prints it. --ops preview adds per
// preview batch "batch FIRSTLINE PAGES STATUS1 STATUS2", then per page "page" and what is drawn:
// "text X Y FONT TEXT" (FONT: name, point size, and B, I, U for bold, italic, underline),
// "rect X1 Y1 X2 Y2 PEN" and "line X1 Y1 X2 Y2 PEN" in preview pixels; --ops print per printed page
// "job STARTLINE" and the same in printer pixels (--printer-dpi, else the screen's). --png saves
// each preview page as PREFIX-<card>-<page>.png; --pdf prints every page of every card into FILE
// (title "Zuva-Karta katalogowa", A4 in the settings' orientation, --printer-dpi or 300 dpi).
// In texts "\" is written "\\", TAB "\t", CR "\r" and LF "\n".
// Returns 0 when done; 1 when the text or the settings file cannot be read, the text is not in the
// code page, it holds no card, card N is not there or a picture or the PDF cannot be written
// (message on err, nothing on out, no file left behind); 2 on bad usage (err ends with
// "Użycie: zcard").
int RunCardTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err);

}  // namespace printer
