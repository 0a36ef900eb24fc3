// The page around the program: canvas, keyboard, sound, the files of the program's folder.
// The program calls Module.lab from its backend; the pure helpers at the top are also tested
// under node.
"use strict";

const LAB_FOLDER = "/lab";
// Key table modifier bits (the platform's key_table.h).
const MOD_SHIFT = 1, MOD_CTRL = 2, MOD_LEFT_ALT = 4, MOD_RIGHT_ALT = 8, MOD_NUM_LOCK = 16;
// Why the browser's storage does not keep the folder's files (labStorage's faults).
const STORAGE_FAULT_TEXTS = {
    FULL: "хранилище браузера заполнено",
    GONE: "хранилище браузера очищено или недоступно",
    NOT_ANSWERING: "хранилище браузера не отвечает",
};
// Uploads larger than this are no results file.
const MAX_UPLOAD_BYTES = 1 << 20;
// Frames of the audio node: about 21 ms at 48 kHz.
const AUDIO_FRAMES = 1024;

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

// A whole factor is taken when it is within this share of the largest one that fits.
const WHOLE_FACTOR_SLACK = 0.04;

// Device pixels per framebuffer pixel for the largest picture of width × height that fits the
// room (CSS pixels): a whole factor where one comes within a few per cent, else the fraction.
function pictureScale(roomWidth, roomHeight, width, height, pixelRatio) {
    const ratio = pixelRatio > 0 ? pixelRatio : 1;
    const exact = Math.min((roomWidth * ratio) / width, (roomHeight * ratio) / height);
    if (!(exact > 0)) return 1;
    const whole = Math.floor(exact);
    return whole >= 1 && exact - whole <= exact * WHOLE_FACTOR_SLACK ? whole : exact;
}

// Where the page's controls go and how large the picture is: beside it or under it when there
// is room, else over it (folded into one button); the key pad, which must not cover the
// picture, takes its room from the picture instead.
function arrange(view, picture, sideBox, belowBox, padShown, pixelRatio) {
    const ratio = pixelRatio > 0 ? pixelRatio : 1;
    const scaleIn = (w, h) => pictureScale(w, h, picture.width, picture.height, ratio);
    const full = scaleIn(view.width, view.height);
    const shownWidth = (picture.width * full) / ratio, shownHeight = (picture.height * full) / ratio;
    if (view.width - shownWidth >= sideBox.width) return { layout: "side", scale: full };
    if (view.height - shownHeight >= belowBox.height) return { layout: "below", scale: full };
    if (!padShown) return { layout: "over", scale: full };
    const beside = scaleIn(view.width - sideBox.width, view.height);
    const under = scaleIn(view.width, view.height - belowBox.height);
    return beside >= under ? { layout: "side", scale: beside } : { layout: "below", scale: under };
}

// The loading line for bytes of the program received so far (total 0: not known).
function loadingText(received, total) {
    const kb = bytes => Math.round(bytes / 1024);
    return total > 0
        ? "Загрузка программы: " + kb(Math.min(received, total)) + " из " + kb(total) + " КБ"
        : "Загрузка программы: " + kb(received) + " КБ";
}

// The program writes some Cyrillic letters with Latin ones of the same look ("Экспеpимент",
// "Hет"); a screen reader would spell those words out. Words with Cyrillic in them get the
// Cyrillic letters back.
const LOOKALIKES = { a: "а", c: "с", e: "е", o: "о", p: "р", x: "х", y: "у", A: "А", B: "В", C: "С",
                     E: "Е", H: "Н", K: "К", M: "М", O: "О", P: "Р", T: "Т", X: "Х" };
function readable(text) {
    return String(text).replace(/[A-Za-z\u0400-\u04ff]+/g, word =>
        /[\u0400-\u04ff]/.test(word) ? word.replace(/[A-Za-z]/g, c => LOOKALIKES[c] || c) : word).replace(/\s+/g, " ").trim();
}

// What the screen on show is called, from the texts drawn since it was cleared: its heading, the
// first run of large texts (the bitmap font from size 2, the stroked font at any size; a line
// that grows size by size counts once), or on a screen without one its first line.
const BITMAP_FONT = 0;
function newScreenTitle() {
    return { heading: [], headingDone: false, firstLine: "" };
}
function titleAfterText(title, line, style) {
    if (line === "") return title;
    const large = !!style && (style.font !== BITMAP_FONT || style.size >= 2);
    if (large && !title.headingDone) {
        if (!title.heading.includes(line)) title.heading.push(line);
    } else {
        if (title.heading.length > 0) title.headingDone = true;
        if (title.firstLine === "") title.firstLine = line;
    }
    return title;
}
function titleText(title) {
    return title.heading.length > 0 ? title.heading.join(" ") : title.firstLine;
}

// The program's notices end in "!!!" ("Данные записаны на файл!!!", "Hет данных !!!").
function isNotice(text) {
    return /!!!\s*$/.test(text);
}

// The status line for a fault of the storage (null: none), given the fault shown before.
function storageStatus(fault, shownFault) {
    if (fault) return "Файлы не сохраняются: " + (STORAGE_FAULT_TEXTS[fault] || fault) + ". Скачайте нужные файлы.";
    return shownFault ? "Файлы снова сохраняются в хранилище браузера." : null;
}

// The name an uploaded file gets in the program's folder: its last path part, without control
// characters, separators or a leading dot; null when nothing usable is left.
function uploadName(name) {
    const last = String(name).split(/[\\/]/).pop();
    const cleaned = last.replace(/[\u0000-\u001f\u007f:*?"<>|]/g, "").replace(/^[.\s]+/, "").trim();
    if (cleaned === "" || cleaned.length > 200) return null;
    return cleaned;
}

if (typeof module !== "undefined") {
    module.exports = { modifierBits, pictureScale, arrange, loadingText, readable, newScreenTitle, titleAfterText, titleText,
                       isNotice, uploadName, storageStatus, MAX_UPLOAD_BYTES };
}

// The page's own key for its help: the program has no use for F9.
const HELP_KEY = "F9";
// A held key of the pad repeats as a held key of the keyboard would.
const PAD_REPEAT_DELAY_MS = 500, PAD_REPEAT_MS = 100;
const PAD_REPEATS = new Set(["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Delete"]);

// The audio worklet plays the buffers the program renders on the page's thread, in order. It
// asks for them by its own clock, as the script node did: one as it starts (or starts again
// after a rest, which drops what was queued or asked for) and one as each buffer ends, each with the audio
// frame where that buffer will begin (a gap where no buffer had come moves the later ones). With
// `trace` it also reports where each buffer began and where each tone began after silence (32
// samples below 1 % of the speaker's level, the tone above 10 %), on the audio clock.
const SPEAKER_WORKLET = `
class LabSpeaker extends AudioWorkletProcessor {
    constructor(options) {
        super();
        this.ahead = options.processorOptions.ahead;
        this.frames = options.processorOptions.frames;
        this.queue = [];
        this.dues = [];  // for the trace: when each buffer's first sample was due, in the page's time
        this.offset = 0;
        this.started = false;
        this.endFrame = 0;  // where the buffer asked for next will begin
        this.stretch = 0;   // counts the rests: buffers asked for before the last one are dropped
        this.quiet = 32;  // quiet samples before the one played next
        this.trace = false;
        this.port.onmessage = event => {
            if (event.data === "trace") this.trace = true;
            else if (event.data === "rest") {
                this.queue = [];
                this.dues = [];
                this.offset = 0;
                this.started = false;
                ++this.stretch;
            } else if (event.data.stretch === this.stretch) {
                this.queue.push(event.data.samples);
                this.dues.push(event.data.dueMs);
            }
        };
    }
    ask(fresh) {
        this.port.postMessage({ need: 1, playsAt: this.endFrame / sampleRate, fresh, stretch: this.stretch });
        this.endFrame += this.frames;
    }
    process(inputs, outputs) {
        const out = outputs[0][0];
        if (!this.started) {
            // Silence stands for the buffers ahead but one, so that the first buffer asked for
            // plays as late after it is made as every later one: its tones keep their place.
            this.started = true;
            for (let b = 1; b < this.ahead; ++b) {
                this.queue.push(new Float32Array(this.frames));
                this.dues.push(undefined);
            }
            this.endFrame = currentFrame + (this.ahead - 1) * this.frames;
            this.ask(true);
        }
        let i = 0;
        while (i < out.length && this.queue.length > 0) {
            const buffer = this.queue[0];
            if (this.trace && this.offset === 0 && this.dues[0] !== undefined)
                this.port.postMessage({ bufferAt: (currentFrame + i) / sampleRate, dueMs: this.dues[0] });
            const n = Math.min(out.length - i, buffer.length - this.offset);
            out.set(buffer.subarray(this.offset, this.offset + n), i);
            if (this.trace) {
                for (let k = 0; k < n; ++k) {
                    const level = Math.abs(out[i + k]);
                    if (level < 0.003) ++this.quiet;
                    else if (level >= 0.03) {
                        if (this.quiet >= 32) this.port.postMessage({ toneAt: (currentFrame + i + k) / sampleRate });
                        this.quiet = 0;
                    }
                }
            }
            i += n;
            this.offset += n;
            if (this.offset === buffer.length) {
                this.queue.shift();
                this.dues.shift();
                this.offset = 0;
                this.ask(false);
            }
        }
        if (i < out.length) {
            // Nothing queued: the page's thread was late, and the gap is heard as silence.
            this.endFrame += out.length - i;
            if (this.trace) this.port.postMessage({ underrun: out.length - i });
        }
        out.fill(0, i);
        return true;
    }
}
registerProcessor("lab-speaker", LabSpeaker);
`;
// Buffers queued ahead in the worklet: as many as the script node held (the program's clock
// plays tones that much after their stamps).
const QUEUED_BUFFERS = 2;

if (typeof document !== "undefined") {
    const app = document.getElementById("app");
    const canvas = document.getElementById("canvas");
    const context = canvas.getContext("2d", { alpha: false });
    const status = document.getElementById("status");
    const side = document.getElementById("side");
    const bar = document.getElementById("bar");
    const menuButton = document.getElementById("menu");
    const fileList = document.getElementById("files");
    const loading = document.getElementById("loading");
    const loadingLine = document.getElementById("loading-text");
    const loadingBar = document.getElementById("loading-bar");
    const keysHint = document.getElementById("keys-hint");
    const announcer = document.getElementById("announce");
    const help = document.getElementById("help");
    const pad = document.getElementById("pad");
    const padToggle = document.getElementById("pad-toggle");
    const padCtrl = document.getElementById("pad-ctrl");
    const soundHint = status.textContent;
    const meta = name => {
        const element = document.querySelector(`meta[name="${name}"]`);
        const value = element ? element.content : "";
        return value.startsWith("@") ? "" : value;
    };
    const version = meta("lab-version");
    const wasmBytes = Number(meta("lab-wasm-bytes")) || 0;
    const PROGRAM_NAME = "Изучение явления резонанса";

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
        keysToProgram: 0,
        keyWaits: 0,
        // What the screen on show is called, for the canvas's label.
        screenTitle: newScreenTitle(),
        // Tone starts for the audio measurement: set to an array to collect them.
        toneTrace: null,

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
            fit();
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
        textDrawn(text, style) {
            if (this.onText) this.onText(text, style);
            const line = readable(text);
            if (line === "") return;
            if (isNotice(line)) announce(line);
            const title = titleText(titleAfterText(this.screenTitle, line, style));
            const label = title === "" ? PROGRAM_NAME : PROGRAM_NAME + ": " + title;
            if (canvas.getAttribute("aria-label") !== label) canvas.setAttribute("aria-label", label);
        },
        screenCleared() { this.screenTitle = newScreenTitle(); },
        toneStarted(perfMs) {
            if (this.toneTrace) this.toneTrace.push({ stampMs: perfMs });
        },

        // The sound starts on the first key, as browsers allow it only after a gesture of the user.
        startAudio() {
            if (this.audio || !this.ready) return;
            const Context = window.AudioContext || window.webkitAudioContext;
            if (!Context) return;
            const audio = new Context({ latencyHint: "interactive" });
            this.audio = audio;
            const samples = Module._web_audio_start(audio.sampleRate, AUDIO_FRAMES) >> 2;
            // After a second of silence the audio rests, so that an idle page costs nothing.
            const restAfter = Math.ceil(audio.sampleRate / AUDIO_FRAMES);
            // When the first sample of the buffer last rendered was due, in the page's time.
            const dueMs = () => performance.now() - Module._web_audio_last_start_age_us() / 1000;
            // A buffer whose first sample lies at contextSeconds on the audio clock; fresh: the
            // first since the sound started or rested.
            const render = (contextSeconds, fresh) => {
                if (fresh) ++this.audioStretch;
                const sounding = Module._web_audio_render(contextSeconds * 1e6, fresh ? 1 : 0);
                this.silentBuffers = sounding ? 0 : this.silentBuffers + 1;
                if (sounding) ++this.soundingBuffers;
                if (this.silentBuffers > restAfter && audio.state === "running") {
                    audio.suspend();
                }
                return Module.HEAPF32.subarray(samples, samples + AUDIO_FRAMES);
            };
            // For the audio measurement: times on the audio clock, with where the audio clock
            // was heard then (the output's timestamp settles only after the output has begun).
            const heardOffsetMs = () => {
                const at = audio.getOutputTimestamp ? audio.getOutputTimestamp() : null;
                return at && at.performanceTime > 0 && Number.isFinite(at.contextTime) ? at.performanceTime - at.contextTime * 1000 : NaN;
            };
            const traceTone = contextSeconds => {
                if (this.toneTrace) this.toneTrace.push({ toneAt: contextSeconds, offsetMs: heardOffsetMs(), stretch: this.audioStretch });
            };
            const traceBuffer = (contextSeconds, due) => {
                if (this.toneTrace) this.toneTrace.push({ bufferAt: contextSeconds, dueMs: due, offsetMs: heardOffsetMs(), stretch: this.audioStretch });
            };
            // An audio worklet where the browser has one (secure pages); the script node elsewhere.
            const forceScript = new URLSearchParams(location.search).get("audio") === "script";
            if (audio.audioWorklet && !forceScript) {
                const url = URL.createObjectURL(new Blob([SPEAKER_WORKLET], { type: "text/javascript" }));
                audio.audioWorklet.addModule(url).then(() => {
                    URL.revokeObjectURL(url);
                    const node = new AudioWorkletNode(audio, "lab-speaker", {
                        numberOfInputs: 0, outputChannelCount: [1], processorOptions: { ahead: QUEUED_BUFFERS, frames: AUDIO_FRAMES } });
                    node.port.onmessage = event => {
                        if (event.data.need) {
                            const samples = render(event.data.playsAt, event.data.fresh).slice();
                            node.port.postMessage({ samples, dueMs: this.toneTrace ? dueMs() : undefined, stretch: event.data.stretch }, [samples.buffer]);
                        }
                        else if (event.data.toneAt !== undefined) traceTone(event.data.toneAt);
                        else if (event.data.bufferAt !== undefined) traceBuffer(event.data.bufferAt, event.data.dueMs);
                        else if (event.data.underrun && this.toneTrace) this.toneTrace.push({ underrun: event.data.underrun });
                    };
                    if (this.toneTrace) node.port.postMessage("trace");
                    this.audioNode = node;
                    this.routeSpeaker();
                }).catch(error => console.warn("sound: " + error));
            } else {
                const node = audio.createScriptProcessor(AUDIO_FRAMES, 0, 1);
                let quiet = 32;
                // The node's playbackTime wanders by render quanta from buffer to buffer, while
                // its buffers play back to back: a buffer lies where the first of its stretch
                // did, plus the buffers since.
                let firstAt = 0, since = 0;
                node.onaudioprocess = event => {
                    const fresh = this.audioRested || since === 0;
                    if (fresh) {
                        this.audioRested = false;
                        firstAt = event.playbackTime;
                        since = 0;
                    }
                    const at = firstAt + (since++ * AUDIO_FRAMES) / audio.sampleRate;
                    const out = event.outputBuffer.getChannelData(0);
                    out.set(render(at, fresh));
                    if (!this.toneTrace) return;
                    traceBuffer(at, dueMs());
                    for (let i = 0; i < out.length; ++i) {
                        const level = Math.abs(out[i]);
                        if (level < 0.003) ++quiet;
                        else if (level >= 0.03) {
                            if (quiet >= 32) traceTone(at + i / audio.sampleRate);
                            quiet = 0;
                        }
                    }
                };
                this.audioNode = node;
                this.routeSpeaker();
            }
            // The hint about the sound has done its work; a line about the files stays.
            if (status.textContent === soundHint) status.textContent = "";
        },
        // What was queued before a rest was made for a time long gone: the node starts afresh.
        // While the sound card drives the circuit from the left output, the speaker keeps to the right.
        speakerRight: false,
        speakerOffLeft(on) {
            this.speakerRight = on;
            this.routeSpeaker();
        },
        routeSpeaker() {
            const node = this.audioNode, audio = this.audio;
            if (!node || !audio) return;
            node.disconnect();
            if (!this.speakerRight) {
                node.connect(audio.destination);
                return;
            }
            if (!this.rightOnly) {
                this.rightOnly = audio.createChannelMerger(2);
                this.rightOnly.connect(audio.destination);
            }
            node.connect(this.rightOnly, 0, 1);
        },
        wakeAudio() {
            this.silentBuffers = 0;
            if (!this.audio || this.audio.state !== "suspended") return;
            this.audioRested = true;
            if (this.audioNode && this.audioNode.port) this.audioNode.port.postMessage("rest");
            this.audio.resume();
        },

        // The program uses the sound card: the page's control for it shows.
        cardWanted() {
            if (cardControl.hidden) {
                cardControl.hidden = false;
                fit();
            }
            listCardInputs();
        },

        storageChanged() { listFiles(); },
        // The fault of the storage's last write-back (null: kept); shown once on each change.
        storageFault: null,
        storageState(fault) {
            const shown = this.storageFault;
            this.storageFault = fault;
            if (fault === shown) return;
            const text = storageStatus(fault, shown);
            if (text) status.textContent = text;
            listFiles();
        },
    };

    // The sound card's control: access to the line input (a gesture the browser wants before it
    // asks the user), and which input, named once access is granted.
    const cardControl = document.getElementById("card");
    const cardInput = document.getElementById("card-input");
    const CARD_FAULT_TEXTS = {
        1: "Линейного входа нет.",
        4: "Браузер не дал доступа к линейному входу (разрешение можно дать в настройках сайта).",
    };
    // The first entry's text as the page's language has it.
    const defaultInputText = cardInput.options[0].text;
    async function listCardInputs() {
        if (!Module.labCard) return;
        const chosen = cardInput.value;
        const inputs = (await Module.labCard.inputs()).filter(d => d.label !== "");
        const options = [new Option(defaultInputText, "", false, chosen === "")];
        for (const d of inputs) options.push(new Option(d.label, d.deviceId, false, d.deviceId === chosen));
        cardInput.replaceChildren(...options);
    }
    async function grantCard() {
        const fault = await Module.labCard.grant();
        await listCardInputs();
        status.textContent = fault === 0 ? "Доступ к линейному входу получен: выберите вход." : CARD_FAULT_TEXTS[fault] || CARD_FAULT_TEXTS[1];
    }
    if (meta("lab-mode") === "apparatus") cardControl.hidden = false;  // before the first fit
    document.getElementById("card-grant").addEventListener("click", () => {
        grantCard().catch(error => { status.textContent = "Звуковая карта: " + error; });
    });
    cardInput.addEventListener("change", () => {
        Module.labCard.choose(cardInput.value);
        status.textContent = "Вход «" + cardInput.selectedOptions[0].text + "» будет взят при следующем подключении звуковой карты.";
        giveKeysBack();
    });
    if (typeof navigator !== "undefined" && navigator.mediaDevices && navigator.mediaDevices.addEventListener)
        navigator.mediaDevices.addEventListener("devicechange", () => { if (!cardControl.hidden) listCardInputs(); });

    // A notice for screen readers; the same text again is announced again.
    function announce(text) {
        announcer.textContent = "";
        setTimeout(() => { announcer.textContent = text; }, 50);
    }

    // The program's key pad shows on touch screens, and wherever it is asked for.
    let padShown = false;
    function showPad(shown) {
        padShown = shown;
        pad.hidden = !shown;
        padToggle.setAttribute("aria-pressed", String(shown));
        fit();
    }

    const LAYOUT_CLASSES = { side: "side", below: "below", over: "over" };
    function setLayout(layout) {
        app.className = LAYOUT_CLASSES[layout] + (padShown ? " pad" : "");
    }

    function fit() {
        const ratio = window.devicePixelRatio || 1;
        const view = { width: window.innerWidth, height: window.innerHeight };
        const picture = { width: canvas.width, height: lab.shownHeight };
        setLayout("side");
        const sideBox = { width: side.offsetWidth, height: side.offsetHeight };
        setLayout("below");
        const belowBox = { width: side.offsetWidth, height: side.offsetHeight };
        const { layout, scale } = arrange(view, picture, sideBox, belowBox, padShown, ratio);
        setLayout(layout);
        // Where the buttons and the pad together are too tall, the buttons fold into one.
        if (layout === "over" || side.scrollHeight > side.clientHeight + 1 || side.offsetHeight > view.height) app.classList.add("fold");
        if (!app.classList.contains("fold")) {
            bar.classList.remove("open");
            menuButton.setAttribute("aria-expanded", "false");
        }
        // Whole device pixels, so that no column of the picture is sampled twice by rounding.
        canvas.style.width = Math.floor(picture.width * scale + 1e-6) / ratio + "px";
        canvas.style.height = Math.floor(picture.height * scale + 1e-6) / ratio + "px";
    }

    function toggleFullscreen() {
        if (document.fullscreenElement) document.exitFullscreen();
        else if (document.documentElement.requestFullscreen) {
            // In full screen the page may also take keys the browser keeps otherwise.
            document.documentElement.requestFullscreen().then(() => {
                if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock().catch(() => {});
            }).catch(() => {});
        }
    }

    // The page's controls and its help take keys themselves; everything else hands them on.
    const inControls = element => !!(element && element.closest && element.closest("#side, #help"));
    function programHasKeys() {
        return document.hasFocus() && !help.open && !inControls(document.activeElement);
    }
    function showKeysHint() {
        keysHint.hidden = !lab.ready || lab.ended || programHasKeys();
    }
    function giveKeysBack() {
        if (help.open) return;
        canvas.focus({ preventScroll: true });
        showKeysHint();
    }

    function openHelp() {
        if (help.open) return;
        help.showModal();
        // The close button has the keys, and the help is read from its top.
        document.getElementById("help-close").focus({ preventScroll: true });
        help.scrollTop = 0;
        showKeysHint();
    }

    function listFiles() {
        if (!lab.ready) return;
        const chosen = fileList.value;
        let names = [];
        try {
            names = Module.FS.readdir(LAB_FOLDER).filter(name => {
                // Hidden files (the autosave's marker and lock) are the program's own, as in its dialog.
                if (name.startsWith(".")) return false;
                return Module.FS.isFile(Module.FS.stat(LAB_FOLDER + "/" + name).mode);
            }).sort();
        } catch (error) {
            names = [];
        }
        fileList.replaceChildren(...names.map(name => new Option(name, name, false, name === chosen)));
    }

    function download() {
        const name = fileList.value;
        if (!name) { status.textContent = "Выберите файл в списке."; return; }
        let data;
        try {
            data = Module.FS.readFile(LAB_FOLDER + "/" + name);
        } catch (error) {
            status.textContent = "Файл " + name + " не прочитан.";
            listFiles();
            return;
        }
        const url = URL.createObjectURL(new Blob([data], { type: "text/plain" }));
        const link = document.createElement("a");
        link.href = url;
        link.download = name;
        link.click();
        setTimeout(() => URL.revokeObjectURL(url), 1000);
    }

    async function upload(file) {
        const name = uploadName(file.name);
        if (!name) { status.textContent = "Недопустимое имя файла."; return; }
        if (file.size > MAX_UPLOAD_BYTES) { status.textContent = "Файл слишком велик для файла результатов."; return; }
        const path = LAB_FOLDER + "/" + name;
        let exists = true;
        try { Module.FS.stat(path); } catch (error) { exists = false; }
        if (exists && !confirm("Файл " + name + " уже есть. Заменить?")) return;
        const data = new Uint8Array(await file.arrayBuffer());
        // Written under a temporary name and renamed, as the program saves its files.
        Module.FS.writeFile(path + ".part", data);
        Module.FS.rename(path + ".part", path);
        listFiles();
        // Said to be there only once the browser's storage holds it.
        const fault = await Module.labStorage.keep(false);
        status.textContent = fault
            ? "Файл " + name + " не сохранён: " + (STORAGE_FAULT_TEXTS[fault] || fault) + "."
            : "Файл " + name + " загружен.";
    }

    // One key for the program, from the keyboard or the pad: 0 when it means nothing here.
    function keyToProgram(code, key, modifiers, repeat) {
        if (!lab.ready || lab.ended) return 0;
        lab.startAudio();
        if (Module.labCard) Module.labCard.unlock(!cardControl.hidden);
        const text = Module._web_key_text();
        const codeBytes = Module.stringToUTF8(code, text, 48);
        Module.stringToUTF8(key, text + codeBytes + 1, 64);
        const meaning = Module._web_key_down(modifiers);
        if (meaning === 0) return 0;
        if (meaning === 1) ++lab.keysToProgram;
        if (meaning === 2 && !repeat) toggleFullscreen();
        lab.wake();
        return meaning;
    }

    wakeChannel.port1.onmessage = () => lab.wake();
    window.addEventListener("keydown", event => {
        if (event.isComposing || help.open) return;
        const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
        if (event.code === HELP_KEY && plain && !event.shiftKey) {
            event.preventDefault();
            openHelp();
            return;
        }
        if (inControls(event.target)) {
            if (event.key === "Escape" && plain) {
                event.preventDefault();
                giveKeysBack();
            }
            return;
        }
        // Tab is the program's; Shift+Tab leads to the page's buttons.
        if (event.key === "Tab" && event.shiftKey && plain) {
            event.preventDefault();
            (app.classList.contains("fold") ? menuButton : document.getElementById("help-open")).focus();
            showKeysHint();
            return;
        }
        if (keyToProgram(event.code, event.key, modifierBits(event), event.repeat) !== 0) event.preventDefault();
    });

    // Every action of a control gives the keys back to the program.
    const afterAction = action => event => {
        action(event);
        giveKeysBack();
    };
    document.getElementById("help-open").addEventListener("click", () => openHelp());
    // After the dialog has put the focus back where it was.
    help.addEventListener("close", () => setTimeout(giveKeysBack, 0));
    // A click beside the help's box closes it.
    help.addEventListener("click", event => { if (event.target === help) help.close(); });
    document.getElementById("fullscreen").addEventListener("click", afterAction(toggleFullscreen));
    document.getElementById("download").addEventListener("click", afterAction(download));
    padToggle.addEventListener("click", afterAction(() => showPad(!padShown)));
    menuButton.addEventListener("click", () => {
        const open = bar.classList.toggle("open");
        menuButton.setAttribute("aria-expanded", String(open));
        if (!open) giveKeysBack();
    });
    const uploadInput = document.getElementById("upload-file");
    document.getElementById("upload").addEventListener("click", () => uploadInput.click());
    uploadInput.addEventListener("change", () => {
        const file = uploadInput.files && uploadInput.files[0];
        uploadInput.value = "";
        giveKeysBack();
        if (file) upload(file).catch(error => { status.textContent = "Файл не загружен: " + error; });
    });
    fileList.addEventListener("mousedown", listFiles);
    fileList.addEventListener("focus", listFiles);
    // A file chosen with the mouse or a finger; arrows in the list keep it for the keyboard.
    fileList.addEventListener("click", () => giveKeysBack());
    canvas.addEventListener("pointerdown", () => giveKeysBack());

    // The pad's keys go down on the touch itself, with no focus moved and no mouse events after.
    let ctrlLatched = false;
    const latchCtrl = on => {
        ctrlLatched = on;
        padCtrl.setAttribute("aria-pressed", String(on));
    };
    const padKey = button => {
        keyToProgram(button.dataset.code, button.dataset.key, ctrlLatched ? MOD_CTRL : 0, false);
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
                keyToProgram(button.dataset.code, button.dataset.key, 0, true);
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
    // The first touch anywhere shows the pad, on a touch screen the media queries did not tell.
    let padAsked = false;
    padToggle.addEventListener("click", () => { padAsked = true; });
    window.addEventListener("pointerdown", event => {
        if (event.pointerType === "touch" && !padShown && !padAsked) showPad(true);
    }, true);

    window.addEventListener("resize", fit);
    document.addEventListener("fullscreenchange", fit);
    window.addEventListener("focus", () => giveKeysBack());
    window.addEventListener("blur", showKeysHint);
    document.addEventListener("focusin", showKeysHint);
    document.addEventListener("focusout", () => setTimeout(showKeysHint, 0));

    // The program's code with its bytes counted, from the moment the page starts.
    async function fetchProgram(url) {
        const response = await fetch(url);
        if (!response.ok) throw new Error("HTTP " + response.status);
        // A compressed answer's length is not the program's; the size written into the page is.
        const sentLength = response.headers.get("Content-Encoding") ? 0 : Number(response.headers.get("Content-Length")) || 0;
        const total = wasmBytes || sentLength;
        if (!response.body || !response.body.getReader) return new Uint8Array(await response.arrayBuffer());
        const reader = response.body.getReader();
        const parts = [];
        let received = 0;
        for (;;) {
            const { done, value } = await reader.read();
            if (done) break;
            parts.push(value);
            received += value.length;
            loadingLine.textContent = loadingText(received, total);
            if (total) loadingBar.value = Math.min(1, received / total);
        }
        const bytes = new Uint8Array(received);
        let at = 0;
        for (const part of parts) {
            bytes.set(part, at);
            at += part.length;
        }
        return bytes;
    }
    const versioned = name => (version ? name + "?v=" + version : name);
    // The Simulation page's program, or the Apparatus page's.
    const program = fetchProgram(versioned((meta("lab-program") || "resonance") + ".wasm"));
    if (!wasmBytes) loadingBar.removeAttribute("value");

    window.Module = {
        lab,
        canvas,
        arguments: ["--lang=" + (window.labLanguage || "ru")],  // web/lang.js
        print: text => console.log(text),
        printErr: text => console.warn(text),
        instantiateWasm(imports, receive) {
            program.then(bytes => {
                loadingLine.textContent = "Запуск программы…";
                loadingBar.value = 1;
                return WebAssembly.instantiate(bytes, imports);
            }).then(result => receive(result.instance, result.module)).catch(error => {
                loadingLine.textContent = "Программа не загрузилась (" + error.message + "). Обновите страницу.";
                loadingBar.hidden = true;
            });
            return {};
        },
        onRuntimeInitialized() {
            lab.ready = true;
            listFiles();
            showKeysHint();
        },
    };
    showPad((window.matchMedia && window.matchMedia("(pointer: coarse)").matches) || navigator.maxTouchPoints > 0);
    canvas.focus({ preventScroll: true });
}
