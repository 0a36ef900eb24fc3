// The folder in IndexedDB. Every closed written file, rename and removal starts a write-back,
// one at a time: an atomic save (temporary file, rename) is thus kept whole or not at all.
#include "platform/web/storage.h"

#include <emscripten.h>
#include <unistd.h>

namespace web {
namespace {

// clang-format off
EM_ASYNC_JS(void, web_mount_storage, (const char* pathText), {
    const path = UTF8ToString(pathText);
    FS.mkdirTree(path);
    FS.mount(IDBFS, {}, path);
    const sync = populate => new Promise(resolve => FS.syncfs(populate, error => {
        if (error) console.warn("storage: " + error);
        resolve();
    }));
    await sync(true);
    if (Module.lab) Module.lab.storageChanged();
    let running = false;
    let again = false;
    const writeBack = async () => {
        if (running) { again = true; return; }
        running = true;
        do { again = false; await sync(false); } while (again);
        running = false;
        if (Module.lab) Module.lab.storageChanged();
    };
    const inFolder = name => typeof name === "string" && (name === path || name.startsWith(path + "/") || !name.startsWith("/"));
    const close = FS.close;
    FS.close = function(stream) {
        const written = (stream.flags & 3) !== 0;
        const result = close.apply(this, arguments);
        if (written) setTimeout(writeBack, 0);
        return result;
    };
    for (const name of ["rename", "unlink", "rmdir", "mkdir"]) {
        const original = FS[name];
        FS[name] = function(target) {
            const result = original.apply(this, arguments);
            if (inFolder(target)) setTimeout(writeBack, 0);
            return result;
        };
    }
    Module.labWriteBack = writeBack;
});
// clang-format on

}  // namespace

void mountStorage(const char* path) {
    web_mount_storage(path);
    chdir(path);
}

}  // namespace web
