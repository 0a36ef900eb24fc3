// The page's files: a folder kept in the browser's persistent storage (IndexedDB).
#pragma once

namespace web {

// Mounts the folder at path with what the browser kept of it, makes it the current directory,
// writes every later change of it back to the browser's storage file by file, and makes
// platform::keepFiles wait for that.
void mountStorage(const char* path);

}  // namespace web
