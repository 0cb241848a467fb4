#pragma once
// The items of the main window's attachment menu (filled by TKolekcje::FillBlobMenu, see
// collections.h).
#include <QAction>
#include <string>

namespace windows {

class TKolekcje;

// The attachment menu's items: each knows its record and attachment. TBlobJako replaces a named
// slot's file, TBlobDodaj adds a file as a new attachment, TBlobUsun deletes an attachment and
// TBlobPokaz fetches and shows one.
class TBlobItem : public QAction {
  Q_OBJECT
 public:
  enum Kind { Jako, Dodaj, Usun, Pokaz };
  // A click runs through owner's BlobClick.
  TBlobItem(TKolekcje& owner, Kind kind, std::string record, std::string name, const std::string& caption,
            QObject* parent);
  const Kind kind;
  const std::string record;
  const std::string name;
};
class TBlobJako : public TBlobItem {
 public:
  TBlobJako(TKolekcje& owner, std::string record, std::string name, QObject* parent);
};
class TBlobDodaj : public TBlobItem {
 public:
  TBlobDodaj(TKolekcje& owner, std::string record, QObject* parent);
};
class TBlobUsun : public TBlobItem {
 public:
  TBlobUsun(TKolekcje& owner, std::string record, std::string name, QObject* parent);
};
class TBlobPokaz : public TBlobItem {
 public:
  TBlobPokaz(TKolekcje& owner, std::string record, std::string name, QObject* parent);
};

}  // namespace windows
