#pragma once
// Records taken over into the editor as a chain (each the parent of the next) before the server
// holds them: a child's parent link (DOK_IDO) names its parent's import caption until the parent
// is saved, and then the parent's real identifier.
#include <string>

namespace windows {

// A record's identifier changed (the tab refresh calls this on every change). Only when old is an
// import caption ("ZUVA #" + a number) does every open record whose DOK_IDO equals old get new
// in its place. Any other old identifier changes nothing: saving a new record (old is empty) must
// not make it the parent of every record without one, nor a delete (new is empty) strip the
// parent of every open child.
void PodmienDokIdo(const std::string& oldId, const std::string& newId);

}  // namespace windows
