// The keys: the keyboard's for the program while the picture has them, the page's own keys, and
// the key pad for touch screens (with a text field for letters, through the system's keyboard).
// The pure helpers are also tested under node.
var labKeys = (() => {
    "use strict";

    // Key table modifier bits (the platform's key_table.h).
    const MOD_SHIFT = 1, MOD_CTRL = 2, MOD_LEFT_ALT = 4, MOD_RIGHT_ALT = 8, MOD_NUM_LOCK = 16;

    // The modifier bits of a keydown. AltGr types characters and is not Alt; on some systems it
    // also reports Ctrl and Alt, which it is not either.
    function modifierBits(event) {
        const altGraph = typeof event.getModifierState === "function" && event.getModifierState("AltGraph");
        let bits = 0;
        if (event.shiftKey) bits |= MOD_SHIFT;
        if (altGraph) bits |= MOD_RIGHT_ALT;
        else {
            if (event.ctrlKey) bits |= MOD_CTRL;
            if (event.altKey) bits |= event.code === "AltRight" ? MOD_RIGHT_ALT : MOD_LEFT_ALT;
        }
        if (typeof event.getModifierState === "function" && event.getModifierState("NumLock")) bits |= MOD_NUM_LOCK;
        return bits;
    }

    // Shift+Tab, which leads to the page's buttons. WebKit reports its key as "Unidentified"
    // and only its code as "Tab".
    function isShiftTab(event) {
        return (event.key === "Tab" || event.code === "Tab") && event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey;
    }

    // Where each letter lies on a Russian keyboard (ЙЦУКЕН over QWERTY): the position the program
    // gets for a letter typed through the system's keyboard, which tells none.
    const RUSSIAN_ROWS = [["йцукенгшщзхъ", "QWERTYUIOP[]"], ["фывапролджэ", "ASDFGHJKL;'"], ["ячсмитьбю", "ZXCVBNM,."]];
    const SIGN_CODES = { "[": "BracketLeft", "]": "BracketRight", ";": "Semicolon", "'": "Quote", ",": "Comma", ".": "Period" };
    const CHARACTER_CODES = {
        " ": "Space", "-": "Minus", "_": "Minus", "=": "Equal", "+": "Equal", "/": "Slash", "?": "Slash", "\\": "Backslash",
        "*": "Digit8", ":": "Semicolon", "~": "Backquote", "`": "Backquote", "ё": "Backquote", "Ё": "Backquote",
        ...SIGN_CODES,
    };
    for (const [letters, keysOf] of RUSSIAN_ROWS) {
        for (let i = 0; i < letters.length; ++i) {
            const code = SIGN_CODES[keysOf[i]] || "Key" + keysOf[i];
            CHARACTER_CODES[letters[i]] = code;
            CHARACTER_CODES[letters[i].toUpperCase()] = code;
        }
    }

    // The key the program gets for one character typed into the pad's text field: its position
    // (KeyboardEvent.code) and the character; null for one no key types (a line break, a
    // control character).
    function textKey(character) {
        if (typeof character !== "string" || [...character].length !== 1 || /[\u0000-\u001f\u007f]/.test(character)) return null;
        if (/^[a-z]$/i.test(character)) return { code: "Key" + character.toUpperCase(), key: character };
        if (/^[0-9]$/.test(character)) return { code: "Digit" + character, key: character };
        // A character of no key of ours still reaches the program, which shows what it cannot as "?".
        return { code: CHARACTER_CODES[character] || "Backquote", key: character };
    }

    // The page's own key for its help: the program has no use for F9.
    const HELP_KEY = "F9";
    // A held key of the pad repeats as a held key of the keyboard would.
    const PAD_REPEAT_DELAY_MS = 500, PAD_REPEAT_MS = 100;
    const PAD_REPEATS = new Set(["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Delete", "Backspace"]);

    function start(page) {
        const { lab, canvas, bar, menuButton } = page;
        const keysHint = document.getElementById("keys-hint");
        const pad = document.getElementById("pad");
        const padToggle = document.getElementById("pad-toggle");
        const padCtrl = document.getElementById("pad-ctrl");
        const padText = document.getElementById("pad-text");
        const help = document.getElementById("help");

        // The page's controls and its help take keys themselves; everything else hands them on.
        const inControls = element => !!(element && element.closest && element.closest("#side, #help"));
        page.programHasKeys = () => document.hasFocus() && !help.open && !inControls(document.activeElement);
        page.showKeysHint = () => {
            // The pad's text field types for the program: the keys are where the student wants them.
            const typing = document.activeElement === padText;
            keysHint.hidden = !lab.ready || lab.ended || typing || page.programHasKeys();
        };
        page.giveKeysBack = () => {
            if (help.open) return;
            canvas.focus({ preventScroll: true });
            page.showKeysHint();
        };
        // Every action of a control gives the keys back to the program.
        page.afterAction = action => event => {
            action(event);
            page.giveKeysBack();
        };
        // The first of the page's controls that can take the keys: the fold's button, or the
        // first control of the bar.
        page.firstControl = () => {
            if (page.folded()) return menuButton;
            return [...bar.querySelectorAll("button, select, input, [tabindex]")].find(e =>
                !e.disabled && e.tabIndex >= 0 && e.getClientRects().length > 0) || menuButton;
        };

        // One key for the program, from the keyboard or the pad: 0 when it means nothing here.
        let firstKey = true;
        page.keyToProgram = (code, key, modifiers, repeat) => {
            if (!lab.ready || lab.ended) return 0;
            lab.startAudio();
            // A question the browser may ask about its storage comes after a key of the student's.
            if (firstKey) {
                firstKey = false;
                page.askPersistence();
            }
            if (Module.labCard) Module.labCard.unlock(page.cardShown());
            const text = Module._web_key_text();
            const codeBytes = Module.stringToUTF8(code, text, 48);
            Module.stringToUTF8(key, text + codeBytes + 1, 64);
            const meaning = Module._web_key_down(modifiers);
            if (meaning === 0) return 0;
            if (meaning === 1) ++lab.keysToProgram;
            if (meaning === 2 && !repeat) page.toggleFullscreen();
            if (meaning === 3) page.muteChanged();
            lab.wake();
            return meaning;
        };

        window.addEventListener("keydown", event => {
            if (event.isComposing || help.open) return;
            const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
            if (event.code === HELP_KEY && plain && !event.shiftKey) {
                event.preventDefault();
                page.openHelp();
                return;
            }
            if (event.target === padText) return;  // the field's own handler
            if (inControls(event.target)) {
                if (event.key === "Escape" && plain) {
                    event.preventDefault();
                    page.giveKeysBack();
                }
                return;
            }
            // Tab is the program's; Shift+Tab leads to the page's buttons.
            if (isShiftTab(event)) {
                event.preventDefault();
                page.firstControl().focus();
                page.showKeysHint();
                return;
            }
            if (page.keyToProgram(event.code, event.key, modifierBits(event), event.repeat) !== 0) event.preventDefault();
            // Alt alone would open Firefox's menu bar, which then takes the next key.
            else if (event.key === "Alt") event.preventDefault();
        });
        window.addEventListener("keyup", event => {
            if (event.key === "Alt" && page.programHasKeys()) event.preventDefault();
        });

        // The program's key pad shows on touch screens, and wherever it is asked for.
        page.padShown = false;
        page.showPad = shown => {
            page.padShown = shown;
            pad.hidden = !shown;
            padToggle.setAttribute("aria-pressed", String(shown));
            page.fit();
        };
        padToggle.addEventListener("click", page.afterAction(() => page.showPad(!page.padShown)));

        // The pad's keys go down on the touch itself, with no focus moved and no mouse events after.
        let ctrlLatched = false;
        const latchCtrl = on => {
            ctrlLatched = on;
            padCtrl.setAttribute("aria-pressed", String(on));
        };
        const padKey = button => {
            page.keyToProgram(button.dataset.code, button.dataset.key, ctrlLatched ? MOD_CTRL : 0, false);
            latchCtrl(false);
        };
        let repeatTimer = 0;
        const stopRepeat = button => {
            clearTimeout(repeatTimer);
            repeatTimer = 0;
            if (button) button.classList.remove("down");
        };
        for (const button of pad.querySelectorAll("button[data-code]")) {
            button.addEventListener("pointerdown", event => {
                event.preventDefault();
                stopRepeat(null);
                button.classList.add("down");
                padKey(button);
                if (!PAD_REPEATS.has(button.dataset.code)) return;
                const again = () => {
                    page.keyToProgram(button.dataset.code, button.dataset.key, 0, true);
                    repeatTimer = setTimeout(again, PAD_REPEAT_MS);
                };
                repeatTimer = setTimeout(again, PAD_REPEAT_DELAY_MS);
            });
            for (const type of ["pointerup", "pointercancel", "pointerleave"]) button.addEventListener(type, () => stopRepeat(button));
            // Enter or Space on a pad key reached by Tab.
            button.addEventListener("click", event => { if (event.detail === 0) padKey(button); });
        }
        padCtrl.addEventListener("pointerdown", event => { event.preventDefault(); latchCtrl(!ctrlLatched); });
        padCtrl.addEventListener("click", event => { if (event.detail === 0) latchCtrl(!ctrlLatched); });
        pad.addEventListener("contextmenu", event => event.preventDefault());

        // Letters through the system's keyboard: every character typed into the field goes to
        // the program as its key, and the field stays empty. Keyboards that compose words hand
        // them over when the word is done.
        const typeCharacters = text => {
            for (const character of text) {
                const key = textKey(character);
                if (key) page.keyToProgram(key.code, key.key, 0, false);
            }
        };
        const padSpecial = { Enter: "Enter", Backspace: "Backspace" };
        padText.addEventListener("keydown", event => {
            if (event.isComposing) return;
            if (event.key === "Escape") {
                event.preventDefault();
                page.giveKeysBack();
            } else if (padSpecial[event.key]) {
                event.preventDefault();
                page.keyToProgram(padSpecial[event.key], event.key, 0, event.repeat);
            } else if (event.key.length === 1 && !event.ctrlKey && !event.altKey && !event.metaKey) {
                event.preventDefault();
                typeCharacters(event.key);
            }
        });
        padText.addEventListener("beforeinput", event => {
            if (event.inputType === "deleteContentBackward" && padText.value === "") {
                event.preventDefault();
                page.keyToProgram("Backspace", "Backspace", 0, false);
            } else if (event.inputType === "insertLineBreak" || event.inputType === "insertParagraph") {
                event.preventDefault();
                page.keyToProgram("Enter", "Enter", 0, false);
            }
        });
        padText.addEventListener("input", event => {
            if (event.isComposing) return;
            typeCharacters(padText.value);
            padText.value = "";
        });
        padText.addEventListener("compositionend", () => {
            typeCharacters(padText.value);
            padText.value = "";
        });
        padText.addEventListener("focus", page.showKeysHint);

        // The first touch anywhere shows the pad, on a touch screen the media queries did not tell.
        let padAsked = false;
        padToggle.addEventListener("click", () => { padAsked = true; });
        window.addEventListener("pointerdown", event => {
            if (event.pointerType === "touch" && !page.padShown && !padAsked) page.showPad(true);
        }, true);

        canvas.addEventListener("pointerdown", () => page.giveKeysBack());
        window.addEventListener("focus", () => page.giveKeysBack());
        window.addEventListener("blur", page.showKeysHint);
        document.addEventListener("focusin", page.showKeysHint);
        document.addEventListener("focusout", () => setTimeout(page.showKeysHint, 0));
    }

    return { MOD_SHIFT, MOD_CTRL, MOD_LEFT_ALT, MOD_RIGHT_ALT, MOD_NUM_LOCK, modifierBits, isShiftTab, textKey, HELP_KEY, start };
})();
if (typeof module !== "undefined") module.exports = labKeys;
