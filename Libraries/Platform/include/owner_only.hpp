// Objects only the user who creates them may open. Result data passes through
// shared folders and temporary files on machines that several accounts share
// (login nodes, terminal servers), so every such object is made owner-only by
// the call that creates it: no other account can open it, not even for the
// moment between its creation and a later change of its rights.
#pragma once

#include <string>

namespace qel::platform {

#ifdef _WIN32
using AccessRights = void*;  // a SECURITY_ATTRIBUTES*
using ObjectHandle = void*;  // a HANDLE
#else
using AccessRights = unsigned int;  // mode bits
using ObjectHandle = int;           // a file descriptor
#endif

// What a creating call takes to make its object owner-only: the mode 0600, or
// on Windows security attributes whose access list grants the current user
// and SYSTEM full access and takes nothing from the folder's inheritable
// entries, with the current user as owner. Built once, valid for the life of
// the process; null on Windows when the current user cannot be told (create
// nothing then).
AccessRights owner_only_access();

// For an object created by name with owner_only_access() where the creating
// call left no descriptor to correct (a named semaphore): gives its owner back
// what the process's umask took from 0600. It only ever adds the owner's own
// bits; others never gain access. Nothing to do on Windows, which has no umask.
// False when the file's rights cannot be read or set.
bool restore_owner_access(const std::string& file);

// Why an object another process pointed us to must not be trusted: it belongs
// to another user, or someone besides its owner (and, on Windows, SYSTEM and
// the administrators) may write to it. Empty when it is safe to read.
std::string untrusted_object_reason(ObjectHandle handle);

}  // namespace qel::platform
