// The random-key walk's keys: every key the program knows, the rest of what a PC keyboard gives
// and codes nobody gives, held keys and bursts, and on a screen the walk recognises now and then
// what a student would type there, so that the walk gets to the places worth checking.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "link/unit_peer.h"
#include "random_keys_screens.h"

namespace random_keys {

// splitmix64: the same numbers from the same seed on every machine and library.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
    uint32_t between(uint32_t lo, uint32_t hi) { return lo + below(hi - lo + 1); }
    bool percent(uint32_t p) { return below(100) < p; }
    template <typename T>
    const typename T::value_type& pick(const T& items) {
        return items[below(static_cast<uint32_t>(items.size()))];
    }

private:
    uint64_t state_;
};

// ESC after ESC leaves every screen, the exit dialog and the title screen; far fewer are needed.
constexpr int END_KEYS = 100;

class Walker {
public:
    // keys to give in all; fileDialog false keeps F2 and F10 out, so that the current directory
    // never moves; unit the unit model of Apparatus mode, whose fault the walk changes (or none).
    Walker(uint64_t seed, long keys, bool fileDialog, unitpeer::UnitPeer* unit);

    // The adapter of the next program run.
    int pickAdapter();
    // The unit's behaviour, at random; it keeps its line and its synchronisation.
    void changeFault();

    // The program looks for a key and has taken every key before: the next keys for the screen
    // it shows, queued at virtual times from now on; once they are used up, ESC after ESC.
    void giveKeys(uint64_t nowUs, Screen screen);

    long keysGiven() const { return keys_ - keysLeft_; }
    // Out of keys: the ESCs that end the program are being given.
    bool ending() const { return ending_; }
    // ESCs given so far at the end; more than END_KEYS means the program did not end.
    int endKeys() const { return endKeys_; }
    // The last keys given, as "code@us …", for a failure to be run again.
    std::string recentKeys() const;

private:
    struct Given {
        uint16_t code;
        uint64_t atUs;
    };

    bool gesture(uint64_t at, Screen screen);
    void type(uint64_t& at, uint16_t code);
    void typeText(uint64_t& at, const std::string& text);
    int typeNumber(uint64_t& at, int16_t highest, int avoid = 0);
    void typeEntry(uint64_t& at);
    bool allowed(uint16_t code) const;
    uint16_t randomKey();
    uint16_t anyKey();
    uint64_t randomPauseUs();
    void push(uint64_t atUs, uint16_t code);

    Random random_;
    long keys_;
    long keysLeft_;
    bool fileDialog_;
    unitpeer::UnitPeer* unit_;
    bool manualPath_ = false;  // the mode menu was sent down the manual path
    int manualPathWaits_ = 0;  // keys it gave in a row on screens it could not tell
    int lastRecordTyped_ = 0;  // the record number typed last, for the chain typed after it
    bool ending_ = false;
    int endKeys_ = 0;
    std::deque<Given> recent_;
};

}  // namespace random_keys
