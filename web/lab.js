// The page around the program: canvas, loading, help, and the program's start. The program calls
// Module.lab from its backend. The page's concerns are modules of their own, loaded before this
// one: layout.js, keys.js (keys and the pad), files.js (the files panel), storage_status.js,
// speaker.js, card.js (the sound card; a script of the Apparatus page alone), screen_reader.js,
// lang.js (the language). The pure helpers here are also tested under node.
"use strict";

// The loading line for bytes of the program received so far (total 0: not known).
function loadingText(received, total) {
    const kb = bytes => Math.round(bytes / 1024);
    return total > 0
        ? "Загрузка программы: " + kb(Math.min(received, total)) + " из " + kb(total) + " КБ"
        : "Загрузка программы: " + kb(received) + " КБ";
}

if (typeof module !== "undefined") {
    module.exports = { loadingText };
}

if (typeof document !== "undefined") {
    const canvas = document.getElementById("canvas");
    const context = canvas.getContext("2d", { alpha: false });
    const status = document.getElementById("status");
    const loading = document.getElementById("loading");
    const loadingLine = document.getElementById("loading-text");
    const loadingBar = document.getElementById("loading-bar");
    const help = document.getElementById("help");
    const meta = name => {
        const element = document.querySelector(`meta[name="${name}"]`);
        const value = element ? element.content : "";
        return value.startsWith("@") ? "" : value;
    };
    const version = meta("lab-version");
    const wasmBytes = Number(meta("lab-wasm-bytes")) || 0;

    const wakeChannel = new MessageChannel();
    const lab = {
        ready: false,
        ended: false,
        image: null,
        shownHeight: 480,
        wakeUp: null,
        timer: 0,
        audio: null,
        silentBuffers: 0,
        // The stretches of sound between rests, counted; the script node's next buffer starts one.
        audioStretch: 0,
        audioRested: false,
        // Measurements for the page test: when the first frame with colour reached the canvas.
        firstColouredMs: 0,
        presents: 0,
        lastPresentMs: 0,
        soundingBuffers: 0,
        // Times the speaker's worklet ran out of sound (the page's thread was late).
        underruns: 0,
        keysToProgram: 0,
        keyWaits: 0,
        // Tone starts for the audio measurement: set to an array to collect them.
        toneTrace: null,
        // Whether the program started with the session of the page before a language switch.
        sessionRestored: false,

        // A timer set while a timer's task runs is nested, and browsers make nested timers wait
        // at least 4 ms: the program would crawl through its many short paced waits. The timer
        // only posts a message, so the program goes on in a task of its own and its next timer
        // is not nested.
        sleep(ms, resolve) {
            this.wakeUp = resolve;
            // Timers count whole milliseconds: a fraction would end the wait early, and cost a wake-up.
            this.timer = setTimeout(() => wakeChannel.port2.postMessage(0), Math.ceil(ms));
        },
        wake() {
            const resolve = this.wakeUp;
            if (!resolve) return;
            this.wakeUp = null;
            clearTimeout(this.timer);
            resolve();
        },

        openDisplay(width, height, shownHeight) {
            canvas.width = width;
            canvas.height = height;
            this.shownHeight = shownHeight;
            this.image = context.createImageData(width, height);
            context.fillStyle = "#000";
            context.fillRect(0, 0, width, height);
            page.fit();
        },
        closeDisplay() {
            context.fillStyle = "#000";
            context.fillRect(0, 0, canvas.width, canvas.height);
        },
        present(rgba, width, height) {
            if (!this.image || this.image.width !== width || this.image.height !== height)
                this.image = context.createImageData(width, height);
            this.image.data.set(rgba);
            context.putImageData(this.image, 0, 0);
            ++this.presents;
            this.lastPresentMs = performance.now();
            if (!this.firstColouredMs) {
                for (let i = 0; i < rgba.length; i += 4) {
                    if (rgba[i] | rgba[i + 1] | rgba[i + 2]) {
                        this.firstColouredMs = performance.now();
                        loading.hidden = true;
                        break;
                    }
                }
            }
        },
        programEnded(exitCode) {
            this.ended = true;
            status.textContent = exitCode === 0
                ? "Программа завершила работу. Чтобы начать снова, обновите страницу."
                : "Программа завершилась с ошибкой " + exitCode + ".";
        },
        // Another tab took over a name this one held while it was frozen: the page starts again
        // with its session and takes a free name, so that no two tabs write one file.
        slotLost(names) {
            console.warn("storage: taken over while this tab was frozen: " + names.join(", "));
            restartKeepingSession();
        },
        toneStarted(perfMs) {
            if (this.toneTrace) this.toneTrace.push({ stampMs: perfMs });
        },
        // The session kept across a language switch, for the program's start (main_web.cpp).
        session: takeSession(version),
    };

    // What the modules share: the page's elements, the lab, and the operations each adds.
    const page = {
        lab,
        canvas,
        status,
        app: document.getElementById("app"),
        side: document.getElementById("side"),
        bar: document.getElementById("bar"),
        menuButton: document.getElementById("menu"),
    };
    window.labPage = page;

    page.openHelp = () => {
        if (help.open) return;
        help.showModal();
        // The close button at the top has the keys, so the help is read from its top in every
        // engine (WebKit scrolls to the element focused).
        document.getElementById("help-close").focus({ preventScroll: true });
        help.scrollTop = 0;
        requestAnimationFrame(() => { help.scrollTop = 0; });
        page.showKeysHint();
    };
    // The program's record of its session, for the page that starts again in another language.
    page.programSession = () => {
        if (!lab.ready || lab.ended) return null;
        const at = Module._web_session_save();
        const size = Module._web_session_size();
        return size > 0 ? { version, bytes: Module.HEAPU8.slice(at, at + size) } : null;
    };

    // The sound card's control comes with the Apparatus page only (card.js).
    const cardPanel = typeof labCardPanel !== "undefined" ? [labCardPanel] : [];
    for (const part of [labKeys, labLayout, labScreenReader, labStorageStatus, labFiles, labSpeaker, ...cardPanel]) part.start(page);

    document.getElementById("help-open").addEventListener("click", () => page.openHelp());
    // After the dialog has put the focus back where it was.
    help.addEventListener("close", () => setTimeout(page.giveKeysBack, 0));
    // A click beside the help's box closes it.
    help.addEventListener("click", event => { if (event.target === help) help.close(); });
    wakeChannel.port1.onmessage = () => lab.wake();

    // The program's code, compiled as it arrives (where the browser can), with its bytes counted
    // for the loading line, from the moment the page starts.
    async function fetchProgram(url) {
        const response = await fetch(url);
        if (!response.ok) throw new Error("HTTP " + response.status);
        // A compressed answer's length is not the program's; the size written into the page is.
        const sentLength = response.headers.get("Content-Encoding") ? 0 : Number(response.headers.get("Content-Length")) || 0;
        const total = wasmBytes || sentLength;
        let received = 0;
        const counted = chunk => {
            received += chunk.length;
            loadingLine.textContent = loadingText(received, total);
            if (total) loadingBar.value = Math.min(1, received / total);
        };
        if (response.body && typeof TransformStream !== "undefined" && WebAssembly.compileStreaming) {
            const stream = response.body.pipeThrough(new TransformStream({
                transform(chunk, controller) {
                    counted(chunk);
                    controller.enqueue(chunk);
                },
            }));
            return WebAssembly.compileStreaming(new Response(stream, { headers: { "Content-Type": "application/wasm" } }));
        }
        const bytes = new Uint8Array(await response.arrayBuffer());
        counted(bytes);
        return WebAssembly.compile(bytes);
    }
    const versioned = name => (version ? name + "?v=" + version : name);
    // The Simulation page's program, or the Apparatus page's.
    const program = fetchProgram(versioned((meta("lab-program") || "resonance") + ".wasm"));
    // The program's texts in the page's language (none for Russian, the program's own): without
    // them it starts in Russian.
    const language = window.labLanguage || "ru";
    const catalogue = language === "ru" ? Promise.resolve(null)
        : fetch(versioned("catalogue-" + language + ".bin"), { mode: "cors", credentials: "same-origin" })
            .then(response => (response.ok ? response.arrayBuffer() : null))
            .then(bytes => (bytes ? new Uint8Array(bytes) : null), () => null);
    if (!wasmBytes) loadingBar.removeAttribute("value");

    window.Module = {
        lab,
        canvas,
        arguments: ["--lang=" + language],  // web/lang.js
        print: text => console.log(text),
        printErr: text => console.warn(text),
        instantiateWasm(imports, receive) {
            Promise.all([program, catalogue]).then(([compiled, texts]) => {
                lab.catalogue = texts;
                loadingLine.textContent = "Запуск программы…";
                loadingBar.value = 1;
                return WebAssembly.instantiate(compiled, imports).then(instance => receive(instance, compiled));
            }).catch(error => {
                loadingLine.textContent = "Программа не загрузилась (" + error.message + "). Обновите страницу.";
                loadingBar.hidden = true;
            });
            return {};
        },
        onRuntimeInitialized() {
            lab.ready = true;
            page.listFiles();
            page.showKeysHint();
        },
    };
    page.showPad((window.matchMedia && window.matchMedia("(pointer: coarse)").matches) || navigator.maxTouchPoints > 0);
    canvas.focus({ preventScroll: true });
}
