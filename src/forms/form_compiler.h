#pragma once
// The compiler of the form-description language: a text of BEGIN ... END blocks and element
// keywords (FIELD, MEMO, LIST, TABS, ...) into a description tree of the form engine, which hosts
// then build into live forms. One pass, one token of look-ahead. A faulty description is reported
// (two texts per error) and compiling goes on, so the form keeps every element that could be read.
//
// Hosts:
//   record editor    auto form = compile_form(workFolder + "EPR-" + name + ".TMP");
//   parameter dialog auto form = compile_form(folder + "epr.tmp");
// then, for each live form: my_editor root(host, &record, callback, data);
// form->build(&root, 0, 0, ""); the host sizes itself with form->right() and form->bottom().
#include <functional>
#include <istream>
#include <memory>
#include <string>

#include "forms/form_engine.h"

namespace forms {

// Receives one CP1250 message text. Empty: the plain message dialog shows each text.
using FormMessageSink = std::function<void(const std::string&)>;

// Compiles the named file (CP1250 name, "\" or "/" separators). Returns the root group at (0, 0),
// owned by the caller, or nullptr when
//  - the file cannot be opened: "Brak pliku " and the name in double quotes;
//  - a picture named by SPEED, FORM or MENU cannot be loaded from form_settings().pictureFolder: the
//    loader's text ("Brak pliku ..." or the decoder's);
//  - the form would build more than kMaxFormControls controls: "Formularz jest zbyt duży" in the
//    two texts of a description error, at the element where the bound was passed.
// Other errors in the description never give nullptr. Coordinates are held within
// +-kMaxDesignUnits. Every message of the compilation goes to sink,
// including the value-list faults COMBO reports while it is constructed.
std::unique_ptr<my_formular> compile_form(const std::string& fileName,
                                          const FormMessageSink& sink = {});

// The same over an open text (lines end at CR LF, LF or a lone CR).
std::unique_ptr<my_formular> compile_form_stream(std::istream& in,
                                                 const FormMessageSink& sink = {});
std::unique_ptr<my_formular> compile_form_text(const std::string& text,
                                               const FormMessageSink& sink = {});

// Deepest nesting of blocks a description may use; deeper is reported and the rest is not read.
constexpr int kMaxFormDepth = 48;
// Most characters NUMBER and SPIN pad a value to; larger counts are held at this.
constexpr std::int32_t kMaxTextWidth = 1000;
// Most rows a LIST may show (the highest row number a list scrolls to by default).
constexpr int kMaxListRows = 999;

}  // namespace forms
