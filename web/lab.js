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

// The largest whole factor of device pixels per framebuffer pixel that fits the room, at least 1.
function scaleFactor(roomWidth, roomHeight, width, height, pixelRatio) {
    const ratio = pixelRatio > 0 ? pixelRatio : 1;
    return Math.max(1, Math.floor(Math.min((roomWidth * ratio) / width, (roomHeight * ratio) / height)));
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

if (typeof module !== "undefined") module.exports = { modifierBits, scaleFactor, uploadName, storageStatus, MAX_UPLOAD_BYTES };

if (typeof document !== "undefined") {
    const canvas = document.getElementById("canvas");
    const context = canvas.getContext("2d", { alpha: false });
    const status = document.getElementById("status");
    const screenBox = document.getElementById("screen");
    const bar = document.getElementById("bar");
    const fileList = document.getElementById("files");
    const soundHint = status.textContent;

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
        // Measurements for the page test: when the first frame with colour reached the canvas.
        firstColouredMs: 0,
        presents: 0,
        lastPresentMs: 0,
        soundingBuffers: 0,
        keysToProgram: 0,
        keyWaits: 0,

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

        // The sound starts on the first key, as browsers allow it only after a gesture of the user.
        startAudio() {
            if (this.audio || !this.ready) return;
            const Context = window.AudioContext || window.webkitAudioContext;
            if (!Context) return;
            const audio = new Context({ latencyHint: "interactive" });
            const node = audio.createScriptProcessor(AUDIO_FRAMES, 0, 1);
            const samples = Module._web_audio_start(audio.sampleRate, AUDIO_FRAMES) >> 2;
            // After a second of silence the audio rests, so that an idle page costs nothing.
            const restAfter = Math.ceil(audio.sampleRate / AUDIO_FRAMES);
            node.onaudioprocess = event => {
                const sounding = Module._web_audio_render();
                event.outputBuffer.getChannelData(0).set(Module.HEAPF32.subarray(samples, samples + AUDIO_FRAMES));
                this.silentBuffers = sounding ? 0 : this.silentBuffers + 1;
                if (sounding) ++this.soundingBuffers;
                if (this.silentBuffers > restAfter && audio.state === "running") audio.suspend();
            };
            node.connect(audio.destination);
            this.audio = audio;
            this.audioNode = node;
            // The hint about the sound has done its work; a line about the files stays.
            if (status.textContent === soundHint) status.textContent = "";
        },
        wakeAudio() {
            this.silentBuffers = 0;
            if (this.audio && this.audio.state === "suspended") this.audio.resume();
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

    function fit() {
        const full = document.fullscreenElement === screenBox;
        const roomWidth = full ? window.innerWidth : window.innerWidth - 16;
        const roomHeight = full ? window.innerHeight : window.innerHeight - bar.offsetHeight - 16;
        const ratio = window.devicePixelRatio || 1;
        const factor = scaleFactor(roomWidth, roomHeight, canvas.width, lab.shownHeight, ratio);
        canvas.style.width = (canvas.width * factor) / ratio + "px";
        canvas.style.height = (lab.shownHeight * factor) / ratio + "px";
    }

    function toggleFullscreen() {
        if (document.fullscreenElement) document.exitFullscreen();
        else if (screenBox.requestFullscreen) {
            // In full screen the page may also take keys the browser keeps otherwise.
            screenBox.requestFullscreen().then(() => {
                if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock().catch(() => {});
            }).catch(() => {});
        }
    }

    function listFiles() {
        if (!lab.ready) return;
        const chosen = fileList.value;
        let names = [];
        try {
            names = Module.FS.readdir(LAB_FOLDER).filter(name => {
                if (name === "." || name === "..") return false;
                return Module.FS.isFile(Module.FS.stat(LAB_FOLDER + "/" + name).mode);
            }).sort();
        } catch (error) {
            names = [];
        }
        fileList.replaceChildren(...names.map(name => new Option(name, name, false, name === chosen)));
    }

    function download() {
        const name = fileList.value;
        if (!name) return;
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

    // Keys go to the program unless a control of the page has them.
    wakeChannel.port1.onmessage = () => lab.wake();
    window.addEventListener("keydown", event => {
        if (!lab.ready || lab.ended || event.isComposing) return;
        const target = event.target;
        if (target && (target.tagName === "SELECT" || target.tagName === "INPUT")) return;
        lab.startAudio();
        const text = Module._web_key_text();
        const codeBytes = Module.stringToUTF8(event.code, text, 48);
        Module.stringToUTF8(event.key, text + codeBytes + 1, 64);
        const meaning = Module._web_key_down(modifierBits(event));
        if (meaning === 0) return;
        event.preventDefault();
        if (meaning === 1) ++lab.keysToProgram;
        if (meaning === 2 && !event.repeat) toggleFullscreen();
        lab.wake();
    });

    document.getElementById("fullscreen").addEventListener("click", event => { event.currentTarget.blur(); toggleFullscreen(); });
    document.getElementById("download").addEventListener("click", event => { event.currentTarget.blur(); download(); });
    const uploadInput = document.getElementById("upload-file");
    document.getElementById("upload").addEventListener("click", event => { event.currentTarget.blur(); uploadInput.click(); });
    uploadInput.addEventListener("change", () => {
        const file = uploadInput.files && uploadInput.files[0];
        uploadInput.value = "";
        if (file) upload(file).catch(error => { status.textContent = "Файл не загружен: " + error; });
    });
    fileList.addEventListener("mousedown", listFiles);
    fileList.addEventListener("change", () => fileList.blur());
    window.addEventListener("resize", fit);
    document.addEventListener("fullscreenchange", fit);

    window.Module = {
        lab,
        canvas,
        print: text => console.log(text),
        printErr: text => console.warn(text),
        onRuntimeInitialized() {
            lab.ready = true;
        },
    };
    fit();
}
