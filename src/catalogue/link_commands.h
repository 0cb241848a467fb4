#pragma once
// The link commands: the texts behind the links, pictures, check marks and menu items of catalogue
// rows ("!", "*", "kolekcja", "zapytanie", "JPG", "BLOB", "BAR", "@", "RAPORT", "OPERACJA",
// "STRUKTURA", a tab name and a key joined by "|", "powiazania", "&"). The parser only recognises a
// command and takes its arguments apart; each window carries the command out. Every window that
// shows such rows tests the forms in an order of its own and acts on the first that matches, so the
// order is chosen by the host.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace session {
class TZuvaClient;
}  // namespace session

namespace windows {

enum class LinkHost {
  IndexTab,        // an index tab of the main window
  LocalTab,        // the "Kolekcja lokalna" tab
  LinksRecordView, // the record view of the links window
  LinksMenu,       // the links window's menu items
  Picker,          // link texts of the record picker
  ImportWindow,    // link texts of the import window's source browser
};

enum class LinkKind {
  Select,          // "!": an entry was selected
  CollectionInfo,  // "?": the size of the local collection (local tab only)
  Toggle,          // "*": a double click
  ShowInLocal,     // "kolekcja": arg1 = record number
  Query,           // "zapytanie": arg1 = the query text, unchanged
  Picture,         // "JPG": arg1 = picture identifier
  Attachment,      // "BLOB": arg1 = attachment name, arg2 = file type (last three characters)
  Labels,          // "BAR": labels = (code, text) pairs up to the first empty code
  Program,         // "@": arg1 = program, arg2 = working folder, hasFolder = "|" was given
  Report,          // "RAPORT": arg1 = report name, arg2 = values
  Operation,       // "OPERACJA": arg1 = program name, arg2 = values (ending with "|")
  Structure,       // "STRUKTURA": arg1 = display identifier, arg2 = kind of links
  TabSwitch,       // tab "|" key: arg1 = tab text, arg2 = key
  Links,           // "powiazania": arg2 = kind of links
  ReaderService,   // "&...": the whole command is the request
  Other,           // anything else the host shows as a message
  Ignored,         // anything else the host leaves alone
};

struct LinkCommand {
  LinkKind kind = LinkKind::Other;
  std::string arg1;
  std::string arg2;
  bool hasFolder = false;
  std::vector<std::pair<std::string, std::string>> labels;
};

// Recognises a command in the host's order: forms are matched by their beginning (case counts),
// "!", "?" and "*" only as the whole command, the tab switch by a "|" anywhere once nothing tested
// before it matched.
LinkCommand ParseLinkCommand(const std::string& command, LinkHost host);

// Whether the command asks the server for what it shows or does (a picture, an attachment, a
// report, a server program, a record's links, a reader's service). On a broken connection the
// hosts say so once and carry none of them out: no dialog, no window, no viewer opens.
bool LinkNeedsServer(LinkKind kind);

// The name of a temporary file made from server text: "tmp." and the letters and digits of ext
// (others dropped); "tmp.dat" when none remain.
std::string TemporaryFileName(const std::string& ext);

// The folder of temporary files made from server text (pictures, attachments, parameter forms):
// the working folder given (the settings'), else the program's folder; never the process's
// current folder. Ends with "/".
std::string TemporaryFolder(const std::string& workingFolder);

// What the "JPG" link needs of the windows: the transfer gauge and the picture viewer.
class PictureView {
 public:
  virtual ~PictureView() = default;
  // One step of a transfer: bytes done of the total.
  using Step = std::function<void(std::int64_t done, std::int64_t total)>;
  // Runs fetch on a worker holding the client's connection, behind the transfer gauge, while the
  // window thread stays free to paint the gauge; fetch reports its steps to the function it is given.
  virtual void RunWithGauge(session::TZuvaClient& client, const std::function<void(const Step&)>& fetch) = 0;
  // Shows a picture file in the picture viewer.
  virtual void ShowPicture(const std::string& file) = 0;
};

// The "JPG" link of a row: the server's picture fetched into the temporary folder's "tmp.jpg"
// under the view's gauge and shown by the view; false when the fetch failed.
bool ShowServerPicture(session::TZuvaClient& client, const std::string& pictureId, const std::string& workingFolder,
                       PictureView& view);

// Writes the CR-separated pieces of text, trimmed, one per line to the temporary folder's
// "params.tmp"; returns that path. When the file could not be written whole it returns "" and
// `failure` gets the message to show (the old file, if any, is left as it was).
std::string ZapiszParametry(const std::string& text, const std::string& workingFolder,
                            std::string* failure = nullptr);
// Merges the pairs of changes into base (param_strings).
std::string PolaczParametry(const std::string& base, const std::string& changes);
}  // namespace windows
