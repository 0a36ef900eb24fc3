// The folder in IndexedDB, kept file by file by the page's storage.js; keepFiles waits, through
// Asyncify, for the folder's changes so far to reach the database.
#include "backends/web/storage.h"

#include <emscripten.h>
#include <unistd.h>

#include "platform/storage.h"

namespace web {
namespace {

// clang-format off
EM_ASYNC_JS(void, web_mount_storage, (const char* pathText), {
    await Module.labStorage.mount(UTF8ToString(pathText));
});
// 0 kept, 1 full, 2 gone, 3 not answering: the order of platform::StorageFault. Told to the page
// as well, for its status line and its test.
EM_ASYNC_JS(int, web_keep_files, (), {
    const fault = await Module.labStorage.keep(true);
    if (Module.lab) {
        Module.lab.keepFilesCalls = (Module.lab.keepFilesCalls || 0) + 1;
        Module.lab.lastKeepFiles = fault || "NONE";
    }
    return fault === "FULL" ? 1 : fault === "GONE" ? 2 : fault === "NOT_ANSWERING" ? 3 : 0;
});
// clang-format on

platform::StorageFault keepFolder() {
    switch (web_keep_files()) {
        case 0: return platform::StorageFault::NONE;
        case 1: return platform::StorageFault::FULL;
        case 2: return platform::StorageFault::GONE;
        default: return platform::StorageFault::NOT_ANSWERING;
    }
}

}  // namespace

void mountStorage(const char* path) {
    web_mount_storage(path);
    chdir(path);
    platform::setFileKeeper(keepFolder);
}

}  // namespace web
