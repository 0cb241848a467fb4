/*
 * Keeps, for each owner, a reader, a writer and a source check for its settings section in a
 * registry that the application object holds. Read, Write and HasSources look the owner up and
 * call its handler. They do nothing, or answer false, for an owner that is not registered or whose
 * handler is empty.
 */
#include "windows/settings_sections.h"

#include "windows/application.h"

namespace windows::settings_sections {
namespace {

Registry& registry() { return App()->SettingsSections(); }

const Handlers* find(Owner owner) {
  auto it = registry().find(owner);
  return it == registry().end() ? nullptr : &it->second;
}

}  // namespace

void Register(Owner owner, Reader reader, Writer writer, SourceCheck hasSources) {
  // Registering an owner again replaces all three of its handlers at once.
  registry()[owner] = Handlers{std::move(reader), std::move(writer), std::move(hasSources)};
}

void Unregister(Owner owner) { registry().erase(owner); }

bool Registered(Owner owner) { return find(owner) != nullptr; }

void Read(Owner owner, const session::TMultiIniFile& ini, const session::ErrorCallback& messages) {
  if (const Handlers* h = find(owner); h && h->reader) h->reader(ini, messages);
}

void Write(Owner owner, session::IniFile& ini) {
  if (const Handlers* h = find(owner); h && h->writer) h->writer(ini);
}

bool HasSources(Owner owner) {
  const Handlers* h = find(owner);
  return h && h->hasSources && h->hasSources();
}

}  // namespace windows::settings_sections
