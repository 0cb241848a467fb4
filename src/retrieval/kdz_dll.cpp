#include "retrieval/kdz_dll.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include <QFileInfo>
#include <string>
#include <unordered_map>

#include "platform/codepage.h"
#include "platform/dynamic_library.h"
#include "platform/paths.h"
#include "session/multi_ini.h"

namespace retrieval {
namespace {

using platform::literals::operator""_cp;
using session::my_field;
using session::my_record;

// The C handles are the program's own objects seen through an opaque type.
my_record* rec(kdz_record* r) { return reinterpret_cast<my_record*>(r); }
const my_record* rec(const kdz_record* r) { return reinterpret_cast<const my_record*>(r); }
kdz_record* handle(my_record* r) { return reinterpret_cast<kdz_record*>(r); }
RecordList* lst(kdz_list* l) { return reinterpret_cast<RecordList*>(l); }
const RecordList* lst(const kdz_list* l) { return reinterpret_cast<const RecordList*>(l); }
kdz_list* handle(RecordList* l) { return reinterpret_cast<kdz_list*>(l); }

// Nothing may unwind into a library: each entry answers its "none" when anything goes wrong.
template <typename F, typename R>
R guarded(F f, R none) {
  try {
    return f();
  } catch (...) {
    return none;
  }
}

// A converter that builds a record calls set_value once a field: for the length of a call into a
// library the names of each record it touches are indexed, so a look-up costs the same however
// many fields the record has. Fields are only ever added through the host table, so the index
// catches up by the fields added since it last looked. Two fields may share a name: the first
// counts, as in every look-up of a record.
class FieldIndex {
 public:
  my_field* find(const my_record& r, std::string_view name) {
    Entry& e = records_[&r];
    for (; e.indexed < r.fields.size(); ++e.indexed)
      e.byName.emplace(r.fields[e.indexed]->name, r.fields[e.indexed].get());
    auto it = e.byName.find(std::string(name));
    return it == e.byName.end() ? nullptr : it->second;
  }

 private:
  struct Entry {
    std::size_t indexed = 0;
    std::unordered_map<std::string, my_field*> byName;
  };
  std::unordered_map<const my_record*, Entry> records_;
};

// The index of the call into a library running on this thread; none outside such a call.
thread_local FieldIndex* t_index = nullptr;

my_field* findField(const kdz_record* r, const char* name) {
  if (!r || !name) return nullptr;
  return t_index ? t_index->find(*rec(r), name) : rec(r)->FindField(name);
}

const my_field* fieldAt(const kdz_record* r, std::size_t index) {
  if (!r || index >= rec(r)->fields.size()) return nullptr;
  return rec(r)->fields[index].get();
}

// A value set from outside is a change of the record whatever it held before: as loaded it
// counts as empty, so the editor's check and save send it.
void setValue(kdz_record* r, const char* name, std::string_view value) {
  if (!r || !name) return;
  guarded(
      [&] {
        if (my_field* f = findField(r, name)) {
          f->value = value;
          f->loaded.clear();
        } else if (!value.empty()) {
          rec(r)->AddField(name, "", 0, 0)->value = value;
        }
        return 0;
      },
      0);
}

const kdz_host kHost = {
    sizeof(kdz_host),
    // list_count
    [](const kdz_list* l) -> std::size_t { return l ? lst(l)->size() : 0; },
    // list_record
    [](kdz_list* l, std::size_t index) -> kdz_record* {
      if (!l || index >= lst(l)->size()) return nullptr;
      return handle((*lst(l))[index].get());
    },
    // list_append
    [](kdz_list* l) -> kdz_record* {
      if (!l) return nullptr;
      return guarded(
          [&] {
            lst(l)->push_back(std::make_unique<my_record>());
            return handle(lst(l)->back().get());
          },
          static_cast<kdz_record*>(nullptr));
    },
    // record_kind
    [](const kdz_record* r) -> const char* { return r ? rec(r)->identifier.c_str() : ""; },
    // record_set_kind
    [](kdz_record* r, const char* kind) {
      if (r && kind) guarded([&] { return (rec(r)->identifier = kind, 0); }, 0);
    },
    // field_count
    [](const kdz_record* r) -> std::size_t { return r ? rec(r)->fields.size() : 0; },
    // field_name
    [](const kdz_record* r, std::size_t index) -> const char* {
      const my_field* f = fieldAt(r, index);
      return f ? f->name.c_str() : nullptr;
    },
    // field_value
    [](const kdz_record* r, std::size_t index) -> const char* {
      const my_field* f = fieldAt(r, index);
      return f ? f->value.c_str() : nullptr;
    },
    // get_value
    [](const kdz_record* r, const char* name) -> const char* {
      const my_field* f = guarded([&] { return findField(r, name); }, static_cast<my_field*>(nullptr));
      return f ? f->value.c_str() : "";
    },
    // set_value
    [](kdz_record* r, const char* name, const char* value) {
      setValue(r, name, value ? std::string_view(value) : std::string_view());
    },
    // field_value_bytes
    [](const kdz_record* r, std::size_t index, std::size_t* length) -> const char* {
      const my_field* f = fieldAt(r, index);
      if (length) *length = f ? f->value.size() : 0;
      return f ? f->value.data() : nullptr;
    },
    // get_value_bytes
    [](const kdz_record* r, const char* name, std::size_t* length) -> const char* {
      const my_field* f = guarded([&] { return findField(r, name); }, static_cast<my_field*>(nullptr));
      if (length) *length = f ? f->value.size() : 0;
      return f ? f->value.data() : "";
    },
    // set_value_bytes
    [](kdz_record* r, const char* name, const char* value, std::size_t length) {
      setValue(r, name, value ? std::string_view(value, length) : std::string_view());
    },
};

// The message routine handed to the libraries: data is a session::ErrorCallback.
void showMessage(void* data, const char* text) {
  auto* routine = static_cast<session::ErrorCallback*>(data);
  if (!routine || !*routine || !text) return;
  try {
    (*routine)(text);
  } catch (...) {
  }
}

bool endsWithDll(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".dll";
}

void say(const session::ErrorCallback& messages, const std::string& text) {
  if (messages) messages(text);
}

}  // namespace

const kdz_host& HostTable() { return kHost; }

bool KindsMatch(std::string_view requested, std::string_view declared) {
  if (requested.empty() && declared.empty()) return true;
  return std::any_of(requested.begin(), requested.end(),
                     [&](char c) { return declared.find(c) != std::string_view::npos; });
}

void ConverterList::LoadConverters(const session::TMultiIniFile& ini,
                                   const session::ErrorCallback& messages,
                                   const std::string& programFolder) {
  for (const std::string& section : ini.ReadSections()) {
    if (section.rfind("KONWERTER", 0) != 0) continue;
    std::string path = platform::slashes(session::ExpandMacros(ini.ReadString(section, "dll", "")));
    if (path.empty()) continue;
    if (path.front() != '/') path = platform::joinPath(programFolder, path);

    // A Windows library cannot be loaded here; say so as for any library that is not there.
    platform::DynamicLibrary library;
    if (!endsWithDll(path)) library = platform::DynamicLibrary::Open(path);
    if (!library.loaded()) {
      // A file that is there but does not load: the loader's reason tells the administrator why.
      const bool there = !endsWithDll(path) && QFileInfo::exists(platform::localPath(path));
      say(messages, "Brak modułu "_cp + path + (there && !library.error().empty() ? "\n" + library.error() : ""));
      continue;
    }
    auto initialize = reinterpret_cast<kdz_initialize_fn>(library.Symbol("initialize"));
    if (!initialize) {
      // Not a converter: said, left loaded, never used.
      say(messages, "Brak funkcji initialize w module "_cp + path);
      continue;
    }

    dll_converter c;
    c.z = ini.ReadString(section, "z", "");
    c.do_ = ini.ReadString(section, "do", "");
    c.path = path;
    c.section = section;
    c.translate = reinterpret_cast<kdz_translate_fn>(library.Symbol("translate"));
    auto routine = std::make_shared<session::ErrorCallback>(messages);
    routines_.push_back(routine);
    initialize(ini.FileName().c_str(), section.c_str(), showMessage, routine.get(), &kHost);
    converters_.push_back(std::move(c));
  }
}

const dll_converter* ConverterList::FindConverter(std::string_view source,
                                                  std::string_view target) const {
  for (const dll_converter& c : converters_)
    if (KindsMatch(source, c.z) && KindsMatch(target, c.do_)) return &c;
  return nullptr;
}

bool Translate(const dll_converter& converter, RecordList& input, RecordList& output,
               const session::ErrorCallback& messages) {
  output.clear();
  if (!converter.translate) {
    say(messages, "Brak funkcji translate w module "_cp + converter.path);
    return false;
  }
  session::ErrorCallback routine = messages;
  FieldIndex index;
  t_index = &index;
  struct Reset {
    ~Reset() { t_index = nullptr; }
  } reset;
  converter.translate(&kHost, handle(&input), handle(&output), showMessage, &routine);
  return true;
}

}  // namespace retrieval
