/*
 * Compiles an expression over the numbered query history into one encoding and hosts that in a
 * modal dialog. KompilujZlozone passes the text to the shared expression compiler. It answers each
 * number the compiler meets with the matching history entry's encoding and records the first bad
 * number itself. The dialog keeps history_ and the list widget in step, one line per entry
 * numbered from 1. A double click splices an entry's number into the edit with the chosen
 * operator. OK compiles the edit and closes only when there is no error, so Wykonaj returns
 * encoded_ only after a successful compile.
 */
#include "wyszuk/z3950_compound_query.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <charconv>
#include <cstdint>

#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "windows/queries/z3950_form.h"
#include "windows/queries/compound_query.h"

namespace wyszuk {

using platform::literals::operator""_cp;

namespace {

// Converts the program's single-byte strings into QString through platform::toQt for the widgets.
QString qt(const std::string& cp1250) { return platform::toQt(cp1250); }

}  // namespace

CompoundResult KompilujZlozone(const std::string& expression, const std::vector<HistoryEntry>& history) {
  // A bad number is the first error when it comes: the reader stops reading numbers at its own
  // first error, so any error it reports came later.
  std::string numberError;
  windows::CompiledExpression c =
      windows::CompileExpression(expression, [&](const std::string& digits) -> std::string {
        std::int64_t n = 0;
        // The whole digit run must parse. With three entries, "3" gives history[2].encoding, while
        // "0", "4", "12x" (end stops early) or a run too long for int64 (ec is set) are rejected.
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // A number too long for an integer is past the history too.
        if (ec != std::errc{} || end != digits.data() + digits.size() || n < 1 ||
            n > static_cast<std::int64_t>(history.size())) {
          // Only the first bad number's message is kept; later bad numbers still return an empty
          // encoding but leave the message alone.
          if (numberError.empty()) numberError = "Zły numer pytania \""_cp + digits + "\"";
          return {};
        }
        return history[static_cast<std::size_t>(n - 1)].encoding;
      });
  // The number message takes precedence even when the compiler also failed, and the encoding is
  // dropped in both error cases.
  if (!numberError.empty()) return {{}, numberError};
  if (!c.error.empty()) return {{}, c.error};
  return {std::move(c.encoded), {}};
}

TOknoZlozone::TOknoZlozone(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName("OknoZlozone");
  setWindowTitle(qt("Zapytanie złożone"_cp));
  auto* layout = new QVBoxLayout(this);

  GroupBox1 = new QGroupBox(qt("Lista zapytań"_cp), this);
  GroupBox1->setObjectName("GroupBox1");
  auto* list = new QVBoxLayout(GroupBox1);
  historia = new QListWidget(GroupBox1);
  historia->setObjectName("historia");
  historia->setMinimumSize(420, 160);
  list->addWidget(historia);
  layout->addWidget(GroupBox1, 1);

  // The radio group comes from the shared helper; its pointers and button group are kept so that
  // operatorSign can rebuild the choice later.
  const windows::DoubleClickChoice choice = windows::MakeDoubleClickChoice(this, Qt::Horizontal);
  RadioGroup1 = choice.group;
  PoszerzRadio = choice.poszerz;
  ZawezRadio = choice.zawez;
  OproczRadio = choice.oprocz;
  operators_ = choice.operators;
  layout->addWidget(RadioGroup1);

  auto* label = new QLabel(qt("Tekst zapytania:"), this);
  layout->addWidget(label);
  auto* row = new QHBoxLayout;
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  label->setBuddy(Edit1);
  Button1 = new QPushButton("OK", this);
  Button1->setObjectName("Button1");
  Button1->setDefault(true);
  row->addWidget(Edit1, 1);
  row->addWidget(Button1);
  layout->addLayout(row);

  connect(Button1, &QPushButton::clicked, this, [this] { onOk(); });
  connect(historia, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { onDoubleClick(historia->row(item)); });
}

// The shown number is the history size after the push. The first entry therefore reads "1. ", and
// a list row's index is always one less than its number.
void TOknoZlozone::DodajDoHistorii(const std::string& encoding, const std::string& text) {
  history_.push_back({encoding, text});
  historia->addItem(qt(std::to_string(history_.size()) + ". " + text));
}

std::string TOknoZlozone::Wykonaj() {
  // Clearing both before exec means that a cancelled or closed window returns empty and a result
  // from an earlier showing never comes back.
  Edit1->clear();
  encoded_.clear();
  if (exec() != QDialog::Accepted) return {};
  return encoded_;
}

std::string TOknoZlozone::Tekst() const { return platform::fromQt(Edit1->text()); }

char TOknoZlozone::operatorSign() const {
  // Rebuilds a DoubleClickChoice from the stored widgets on each call, so the sign follows
  // whichever radio button is checked at that moment.
  return windows::DoubleClickChoice{RadioGroup1, PoszerzRadio, ZawezRadio, OproczRadio, operators_}.sign();
}

void TOknoZlozone::onDoubleClick(int row) {
  // Rows outside the history are ignored; row is zero-based, so row 0 inserts the number "1".
  if (row < 0 || row >= static_cast<int>(history_.size())) return;
  Edit1->setText(qt(windows::CombineWithResult(platform::fromQt(Edit1->text()), std::to_string(row + 1),
                                               operatorSign())));
}

void TOknoZlozone::onOk() {
  // Compiles against history_ as it stands, so valid numbers run from 1 to the count of entries
  // added so far.
  CompoundResult r = KompilujZlozone(platform::fromQt(Edit1->text()), history_);
  if (!r.error.empty()) {
    // The window stays open with the expression as it stands.
    platform::showPlainMessage(r.error);
    return;
  }
  encoded_ = std::move(r.encoded);
  // accept() ends exec() with Accepted, which is the only way Wykonaj returns encoded_.
  accept();
}

}  // namespace wyszuk
