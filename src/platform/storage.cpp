// What keeps the program's files, and the title's note.
#include "platform/storage.h"

#include "platform/private/backend.h"

namespace platform {
namespace {

FileKeeper keeper = nullptr;

}  // namespace

StorageFault keepFiles() { return keeper != nullptr ? keeper() : StorageFault::NONE; }

void setFileKeeper(FileKeeper chosen) { keeper = chosen; }

std::time_t wallClock() { return backend().wallClock(); }

void setTitleNote(const char* note) { backend().titleNote(note != nullptr ? note : ""); }

}  // namespace platform
