/*
 * Keeps each owner's handlers in a map keyed by the owner and passes each loader call on to the
 * matching handler; a missing owner or handler makes the call do nothing.
 */
#include "catalogue/settings_sections.h"

namespace windows::settings_sections {
namespace {

const Handlers* find(const Registry& registry, Owner owner) {
  auto it = registry.find(owner);
  return it == registry.end() ? nullptr : &it->second;
}

}  // namespace

void Register(Registry& registry, Owner owner, Reader reader, Writer writer, SourceCheck hasSources) {
  // operator[] adds the owner when absent, so a second registration simply replaces the first.
  registry[owner] = Handlers{std::move(reader), std::move(writer), std::move(hasSources)};
}

void Unregister(Registry& registry, Owner owner) { registry.erase(owner); }

bool Registered(const Registry& registry, Owner owner) { return find(registry, owner) != nullptr; }

void Read(const Registry& registry, Owner owner, const session::TMultiIniFile& ini,
          const session::ErrorCallback& messages) {
  if (const Handlers* h = find(registry, owner); h && h->reader) h->reader(ini, messages);
}

void Write(const Registry& registry, Owner owner, session::IniFile& ini) {
  if (const Handlers* h = find(registry, owner); h && h->writer) h->writer(ini);
}

bool HasSources(const Registry& registry, Owner owner) {
  const Handlers* h = find(registry, owner);
  // An empty check counts as no sources rather than being called.
  return h && h->hasSources && h->hasSources();
}

}  // namespace windows::settings_sections
