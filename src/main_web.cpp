// Entry point of the web page: the program on the page's canvas, keyboard, speaker and sound
// card, in a folder that the browser keeps. Built twice: the Simulation page and the Apparatus
// one, whose unit is the sound card.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "analysis/directory_listing.h"
#include "backends/web/storage.h"
#include "backends/web/web_backend.h"
#include "platform/lang.h"
#if WEB_SOUND_CARD
#include "backends/web/web_sound_card.h"
#endif
#include "shell/config.h"
#include "shell/program.h"
#include "shell/session_snapshot.h"

namespace {

// clang-format off
// Bytes the page handed over as Module.lab[name] (and forgets now), in a block the caller frees;
// null when there are none. Their count goes to *size.
EM_JS(uint8_t*, web_take_bytes, (const char* name, int* size), {
    const key = UTF8ToString(name);
    const bytes = Module.lab && Module.lab[key];
    HEAP32[size >> 2] = 0;
    if (!bytes || bytes.length === 0) return 0;
    Module.lab[key] = null;
    const block = _malloc(bytes.length);
    HEAPU8.set(bytes, block);
    HEAP32[size >> 2] = bytes.length;
    return block;
});
EM_JS(void, web_session_taken, (int restored), { if (Module.lab) Module.lab.sessionRestored = restored !== 0; });
// clang-format on

// What the page handed over, freed with it.
struct HandedBytes {
    explicit HandedBytes(const char* name) : block(web_take_bytes(name, &size)) {}
    ~HandedBytes() { std::free(block); }
    HandedBytes(const HandedBytes&) = delete;
    HandedBytes& operator=(const HandedBytes&) = delete;
    std::span<const uint8_t> bytes() const {
        return block ? std::span<const uint8_t>(block, static_cast<std::size_t>(size)) : std::span<const uint8_t>();
    }

    int size = 0;
    uint8_t* block;
};

// The session the page kept across a change of language (web/lang.js).
void restoreKeptSession() {
    const HandedBytes session("session");
    if (session.bytes().empty()) return;
    web_session_taken(shell::restoreSession(session.bytes()) ? 1 : 0);
}

// The program's texts in the page's language, as the page fetched them (web/lab.js); without
// them (a failed fetch) the program speaks Russian, whose texts it holds itself.
void loadPageCatalogue() {
    if (lang::current() == lang::languageCode(0)) return;
    const HandedBytes catalogue("catalogue");
    if (lang::loadCatalogue(catalogue.bytes())) return;
    std::fprintf(stderr, "resonance: the texts of language %.*s did not load\n",
                 static_cast<int>(lang::current().size()), lang::current().data());
    (void)lang::select(lang::languageCode(0));
}

std::vector<uint8_t> snapshot;

}  // namespace

// The session as it stands, for the page that starts again in another language; its size comes
// from web_session_size.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* web_session_save() {
    snapshot = shell::sessionSnapshot();
    return snapshot.data();
}
extern "C" EMSCRIPTEN_KEEPALIVE int web_session_size() { return static_cast<int>(snapshot.size()); }

int main(int argc, char** argv) {
    lang::selectAtStart(argc, argv);  // the page's language (web/lang.js)
    loadPageCatalogue();
    // The toolchain starts with a mask of 0777, which would give every new file no permissions.
    ::umask(022);
    web::mountStorage("/lab");
    // Files kept by the browser are those of this folder: the file dialog leads no higher.
    analysis::setTopDirectory("/lab");
    web::install();
#if WEB_SOUND_CARD
    // The Apparatus page's measuring unit is the sound card, its input the one the page's control
    // picked; a page has no serial port for the unit of BEGIN.CFG. The Simulation page has no card.
    platform::useSoundCardBackend(&web::soundCard());
    shell::soundCardOptions.chosen = true;
#endif
    shell::keepResultsOnDisk(false);
    restoreKeptSession();
    const int exitCode = shell::runProgram();
    web::programEnded(exitCode);
    return exitCode;
}
