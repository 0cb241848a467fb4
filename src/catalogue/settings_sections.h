#pragma once
// The windows that keep sections of their own in the main settings file register here how they
// read them at start-up and write them back at exit. The settings loader calls each owner at its
// place in the reading and writing order. An owner that has not registered is skipped both ways,
// so its sections stay in the file exactly as the user left them. The registrations are kept by
// the run state (RunState::SettingsSections()) and go with it.
#include <functional>
#include <map>
#include <string>

#include "session/tcp_client.h"

namespace session {
class IniFile;
class TMultiIniFile;
}  // namespace session

namespace windows::settings_sections {

// The owners, in no particular order; the loader decides when each is called.
enum class Owner {
  FilePrograms,  // the external-program table: [PLIKI]
  BasicQuery,    // the basic query's memory of criteria
  Z3950,         // the Z39.50 window: its sources and its own keys
  Import,        // the import window: the other catalogue servers
};

// Reads the owner's sections from the open settings object; messages is the main window's error
// routine, for owners that report what they could not read.
using Reader = std::function<void(const session::TMultiIniFile& ini, const session::ErrorCallback& messages)>;
// Writes the owner's keys into the settings object the loader opened for writing.
using Writer = std::function<void(session::IniFile& ini)>;
// For the Z39.50 and import windows: whether the settings gave at least one source.
using SourceCheck = std::function<bool()>;

struct Handlers {
  Reader reader;
  Writer writer;
  SourceCheck hasSources;
};
using Registry = std::map<Owner, Handlers>;

// Replaces the owner's handlers. An empty writer means the owner writes nothing back.
void Register(Registry& registry, Owner owner, Reader reader, Writer writer, SourceCheck hasSources = {});
void Unregister(Registry& registry, Owner owner);
bool Registered(const Registry& registry, Owner owner);

// Each does nothing for an owner that has not registered (or lacks that handler).
void Read(const Registry& registry, Owner owner, const session::TMultiIniFile& ini, const session::ErrorCallback& messages);
void Write(const Registry& registry, Owner owner, session::IniFile& ini);
// False without an owner or a check.
bool HasSources(const Registry& registry, Owner owner);

}  // namespace windows::settings_sections
