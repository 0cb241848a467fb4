#pragma once
// The operations of the main window on a session's two record collections (saving and restoring
// them as identifier lists, copying between them, emptying the local one and deleting its
// records on the server), the global modification (its window in global_modification.h) and the
// attachment menu of the highlighted record (its items in attachment_items.h). The operations ask
// for files through the main window's dialogs, which they are given; everything else they do
// without widgets of their own.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "windows/services/collection_place.h"

class QMenu;

namespace session {
class LMcollection;
class TEdycja;
class zuva_files;
}  // namespace session

namespace windows {

class TabsHost;
class TBlobItem;
class TKolekcje;


// The filters and extensions of the collection and program files.
inline constexpr const char* kCollectionFilter = "Pliki kolekcji|*.num";
inline constexpr const char* kCollectionExtension = "num";
inline constexpr const char* kProgramExtension = "apr";

// ---- the menu entries ----
void ZachowajKolekcjeLokalna(const CollectionPlace& place);
void ZachowajKolekcjeZdalna(const CollectionPlace& place);
void OdtworzKolekcjeLokalna(const CollectionPlace& place);
void OdtworzKolekcjeZdalna(const CollectionPlace& place);
void KopiujZdalnaDoLokalnej(const CollectionPlace& place);
void KopiujLokalnaDoZdalnej(const CollectionPlace& place);
void SkasujKolekcjeLokalna(const CollectionPlace& place);
// "Usuń globalnie": deletes every record of the local collection on the server (administrators
// only, after one question); the tab refresh follows in every case.
void UsunKolekcjeLokalna(const CollectionPlace& place);
// "Program (administrator)": the global modification window over the remote collection, the
// local collection or the record of the identifier box.
void ModyfikujKolekcjeZdalna(const CollectionPlace& place);
void ModyfikujKolekcjeLokalna(const CollectionPlace& place);
void ModyfikujRekord(const CollectionPlace& place, const std::string& identifier);

// ---- the pieces ----
// The collection's records in display form, ascending by id.
std::vector<std::string> CollectionDisplayIds(const session::zuva_files& files,
                                              const session::LMcollection& collection);
// Adds the record of every line (a display identifier) whose id is at least 1; lines that do not
// convert are skipped. Answers how many were added.
int AddDisplayIds(const session::zuva_files& files, session::LMcollection& collection,
                  const std::vector<std::string>& lines);
// The lines of a text file (CR LF or LF); false when it cannot be read.
bool ReadLines(const std::string& fileName, std::vector<std::string>& lines);
// Each identifier followed by "|".
std::string JoinIdentifiers(const std::vector<std::string>& ids);
// Whether the server holds the record of a display identifier: its own entry (code 21, or 1 on a
// classic server, sub-type 1, prefix the record number) is there.
bool RecordExists(session::zuva_files& files, const std::string& displayId);
// The modification window's line on what its program will change: mode 0 the remote collection
// (its history line), 1 the local collection with its count, 2 the one record.
std::string GlobalTarget(int mode, const std::string& record, int localCount, const std::string& remoteSet);
// Both remote-collection file operations need a server from this version on.
bool RemoteFilesAvailable(const std::string& serverVersion);
// The file an attachment is fetched into: the temporary folder, "tmp." and the letters and
// digits of the name's last three characters; and whether those read "JPG".
std::string AttachmentTempFile(const std::string& workingFolder, const std::string& name);
bool IsJpegAttachment(const std::string& name);

// The remembered modification program and the attachment menu's session for the run; held by
// the owner of the run's windows.
class TKolekcje {
 public:
  // The remembered program text: "begin" and "end" at the start of a run.
  std::vector<std::string> program{"begin", "end"};

  // Rebuilds the attachment menu's three submenus ("Dodaj plik", "Usuń plik", "Pobierz plik") for
  // the record of place.identifier; false (menu untouched) when the identifier is empty.
  bool FillBlobMenu(QMenu* menu, const CollectionPlace& place);
  // Runs an attachment item's click.
  void BlobClick(const TBlobItem& item);
  // Drops what is held of the session (the attachment menu's items stop doing anything).
  void forget_session();

 private:
  CollectionPlace place_;
  bool held_ = false;
};

}  // namespace windows
