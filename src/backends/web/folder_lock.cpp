// Folder locks on the page: the browser's Web Locks, shared by every tab of the site and held
// until the tab closes. Without them (a page served over plain http from another machine) the
// tabs claim their names in IndexedDB (storage.js's labSlots), one transaction a claim.
#include <emscripten.h>

#include <filesystem>
#include <string>

#include "platform/storage.h"

namespace {

// clang-format off
// 0 held, 1 taken, 2 unavailable: the order of platform::LockResult.
EM_ASYNC_JS(int, web_lock, (const char* nameText), {
    const name = UTF8ToString(nameText);
    if (typeof navigator !== "undefined" && navigator.locks) {
        const held = Module.labLocksHeld || (Module.labLocksHeld = new Set());
        if (held.has(name)) return 0;
        const got = await new Promise(resolve => {
            navigator.locks.request(name, { ifAvailable: true }, lock => {
                resolve(lock !== null);
                // Held while this promise is pending: until the page closes.
                return lock ? new Promise(() => {}) : undefined;
            }).catch(() => resolve(null));
        });
        if (got === null) return 2;
        if (!got) return 1;
        held.add(name);
        return 0;
    }
    // The slots know the names this tab holds, and which it has lost.
    const claimed = Module.labSlots ? await Module.labSlots.claim(name) : "UNAVAILABLE";
    return claimed === "HELD" ? 0 : claimed === "TAKEN" ? 1 : 2;
});
// clang-format on

}  // namespace

namespace platform {

LockResult lockInFolder(const char* directory, const char* name) {
    // One name for one file, however the directory is written ("/lab", "/lab/.").
    std::filesystem::path file = std::filesystem::path(directory).lexically_normal() / name;
    const std::string lockName = "resonance:" + file.lexically_normal().string();
    switch (web_lock(lockName.c_str())) {
        case 0: return LockResult::HELD;
        case 1: return LockResult::TAKEN;
        default: return LockResult::UNAVAILABLE;
    }
}

}  // namespace platform
