#include "windows/entry_points.h"

#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/zuva_files.h"

namespace windows {

using platform::literals::operator""_cp;

void NotAvailableYet(const std::string& name) {
  platform::showPlainMessage("Funkcja \""_cp + name + "\" nie jest jeszcze dostępna."_cp);
}

bool reader_action_dialog(session::zuva_files&, const std::string&) {
  NotAvailableYet("Obsługa czytelnika"_cp);
  return false;
}
void change_password_dialog(session::TZuvaClient&) { NotAvailableYet("Zmień hasło"_cp); }

std::string BudujZapytanie(session::zuva_files&) {
  NotAvailableYet("Zapytanie podstawowe"_cp);
  return {};
}

void ZestawienieKolekcjiLokalnej(session::zuva_files&, const session::zuva_report&) {
  NotAvailableYet("Zestawienie"_cp);
}
void ZestawienieBezRekordow(session::zuva_files&, const session::zuva_report&) {
  NotAvailableYet("Zestawienie"_cp);
}
void ZestawienieKolekcjiZdalnej(session::zuva_files&, const session::zuva_report&) {
  NotAvailableYet("Zestawienie"_cp);
}
void ZestawienieRekorduWyroznionego(session::zuva_files&, const session::zuva_report&, const std::string&) {
  NotAvailableYet("Zestawienie"_cp);
}
std::string PlikWynikowy(const session::zuva_report&) {
  NotAvailableYet("Zestawienie"_cp);
  return {};
}
void PokazWynikZestawienia(const session::zuva_report&, const std::string&) {
  NotAvailableYet("Zestawienie"_cp);
}
void AddLabel(const std::string&, const std::string&) { NotAvailableYet("Naklejki"_cp); }

void collection_command(const std::string& caption) { NotAvailableYet(caption); }

std::string pick_record(session::zuva_files&, const std::string& start) {
  NotAvailableYet("Wybierz rekord"_cp);
  return start;
}
std::string pick_structure_node(session::zuva_files&, const std::string&, const std::string&) {
  NotAvailableYet("Wybierz rekord"_cp);
  return {};
}
std::string pick_order_list(session::zuva_files&, const std::string& defaultName) {
  NotAvailableYet("Zamknięte zamówienia"_cp);
  return defaultName;
}
std::string choose_from_list(const std::string&, const std::string& defaultValue) {
  NotAvailableYet("Wybór z listy"_cp);
  return defaultValue;
}
std::string choose_from_tree(const std::string&, const std::string& defaultValue) {
  NotAvailableYet("Wybór z listy"_cp);
  return defaultValue;
}

std::string reference_text(session::zuva_files& files, const std::string& identifier,
                           const std::string& formatType) {
  if (identifier.empty()) return {};
  const std::int32_t format = files.FormatIdOfType(formatType);
  if (format == 0) return "** " + identifier + " **";
  const int code = files.Kind() == session::DatabaseKind::Zuva1 ? 1 : 21;
  session::ZuvaRecordPtr entry = files.First(code, 1, files.DisplayToRecordNumber(identifier), format);
  return entry ? entry->item(7) : std::string();
}

void PokazOknoZ3950() { NotAvailableYet("Protokół Z39.50"_cp); }
void PokazOknoKDZ() { NotAvailableYet("Systemy ZUVA"_cp); }
void PodmienDokIdo(const std::string&, const std::string&) {}

void choose_slip_printer() { NotAvailableYet("Drukarka rewersów"_cp); }

void UstawCzcionkeZ3950(const std::string&, int) {}
void UstawCzcionkeKDZ(const std::string&, int) {}

}  // namespace windows
