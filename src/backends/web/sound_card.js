// The sound card as the measuring unit, in the browser (linked in front of the program's own
// code). The generator is a sine on the left output; the line input comes through
// getUserMedia, with the browser's voice processing off, into an audio worklet that hands the
// frames of a record to the page's thread. One audio context at the card's rate carries both.
// The page's control grants access and picks the input (browsers want a gesture for either);
// the program's backend (web_sound_card.cpp) opens, records and closes through labCard.
var labCard = (() => {
    const RATE = 48000;
    // The worklet sends the frames of a record in blocks of this many frames.
    const BLOCK_FRAMES = 1024;
    // Faults, as the backend numbers them (platform::SoundCardFault's order).
    const FAULT = { NONE: 0, NO_DEVICE: 1, MONO: 2, NO_OUTPUT: 3, NO_ACCESS: 4, LOST: 5, TIMED_OUT: 6 };
    // Frames looked at when the card opens, to tell a mono input; how long they may take.
    const MONO_CHECK_FRAMES = 2048, MONO_CHECK_MS = 1000;
    const CONSTRAINTS = { echoCancellation: false, noiseSuppression: false, autoGainControl: false, channelCount: 2 };

    // The generator's sine on the left output, the right silent; the line input's frames, while
    // a record wants them, with the number of channels the input had (channelCountMode "max":
    // a mono input stays one channel instead of being spread over two).
    const WORKLET = `
class LabCard extends AudioWorkletProcessor {
    constructor() {
        super();
        this.phase = 0;
        this.step = 0;
        this.level = 0;
        this.wanted = 0;
        this.block = null;
        this.filled = 0;
        this.channels = 2;
        this.port.onmessage = event => {
            const m = event.data;
            if (m.hertz !== undefined) {
                const audible = m.hertz > 0 && m.hertz < sampleRate / 2;
                this.step = audible ? 2 * Math.PI * m.hertz / sampleRate : 0;
                this.level = audible ? m.level : 0;
            } else if (m.record !== undefined) {
                this.wanted = m.record;
                this.seq = m.seq;
                this.channels = 2;
                this.block = null;
                this.filled = 0;
            }
        };
    }
    send() {
        this.port.postMessage({ frames: this.block, count: this.filled, channels: this.channels, seq: this.seq }, [this.block.buffer]);
        this.block = null;
        this.filled = 0;
    }
    process(inputs, outputs) {
        const left = outputs[0][0], right = outputs[0][1];
        for (let i = 0; i < left.length; ++i) {
            left[i] = this.step > 0 ? this.level * Math.sin(this.phase) : 0;
            this.phase += this.step;
            if (this.phase >= 2 * Math.PI) this.phase -= 2 * Math.PI;
        }
        if (right) right.fill(0);
        const input = inputs[0];
        if (this.wanted > 0 && input.length > 0) {
            this.channels = Math.min(this.channels, input.length);
            const n = Math.min(input[0].length, this.wanted);
            for (let i = 0; i < n; ++i) {
                if (!this.block) this.block = new Float32Array(${BLOCK_FRAMES} * 2);
                this.block[2 * this.filled] = input[0][i];
                this.block[2 * this.filled + 1] = input.length > 1 ? input[1][i] : 0;
                if (++this.filled === ${BLOCK_FRAMES}) this.send();
            }
            this.wanted -= n;
            if (this.wanted === 0 && this.filled > 0) this.send();
        }
        return true;
    }
}
registerProcessor("lab-card", LabCard);
`;

    let context = null;
    let worklet = null;    // the promise of the worklet's module in context
    let node = null;       // the card's worklet node while open
    let source = null;
    let stream = null;
    let openName = "";
    let lost = false;
    let chosenId = "";     // the input the page's control picked ("": the browser's default)
    let record = null;     // { data, wanted, got, channels, seq }
    let records = 0;       // numbers the records: a block of an earlier one that comes late is dropped

    const haveMedia = () => typeof navigator !== "undefined" && navigator.mediaDevices && navigator.mediaDevices.getUserMedia;

    // The card's audio context, at the card's rate where the browser allows it; null when the
    // browser has no Web Audio. A browser that will not run at 48000 Hz gives its own rate, and
    // the card then does not open (the unit's time grid needs 48000 frames a second).
    function audioContext() {
        if (context) return context;
        const Context = typeof AudioContext !== "undefined" ? AudioContext : typeof webkitAudioContext !== "undefined" ? webkitAudioContext : null;
        if (!Context) return null;
        try {
            context = new Context({ sampleRate: RATE, latencyHint: "interactive" });
        } catch (error) {
            context = new Context({ latencyHint: "interactive" });
        }
        return context;
    }

    // From a user's gesture (a key, the page's control): the browser lets the card's sound run.
    // A page that will use the card makes its context here, in the gesture, so that it starts
    // running in every browser.
    function unlock(make) {
        if (make) audioContext();
        if (context && context.state === "suspended") context.resume().catch(() => {});
    }

    async function inputs() {
        if (!haveMedia() || !navigator.mediaDevices.enumerateDevices) return [];
        try {
            return (await navigator.mediaDevices.enumerateDevices()).filter(d => d.kind === "audioinput");
        } catch (error) {
            return [];
        }
    }

    function faultOfError(error) {
        const name = error && error.name;
        if (name === "NotAllowedError" || name === "SecurityError") return FAULT.NO_ACCESS;
        return FAULT.NO_DEVICE;
    }

    // The name of a fault, as the page reads it.
    const faultName = code => Object.keys(FAULT).find(name => FAULT[name] === code) || "NO_DEVICE";

    // The page's control: asks for access (the browser's question), then lists the inputs with
    // their names. Resolves to the fault's name ("NONE": granted).
    async function grant() {
        audioContext();
        unlock();
        if (!haveMedia()) return faultName(FAULT.NO_ACCESS);
        try {
            const granted = await navigator.mediaDevices.getUserMedia({ audio: CONSTRAINTS });
            for (const track of granted.getTracks()) track.stop();
        } catch (error) {
            return faultName(faultOfError(error));
        }
        return faultName(FAULT.NONE);
    }

    // Names of the inputs; empty ones (no access granted yet) are left out.
    const wanted = () => { if (Module.lab && Module.lab.cardWanted) Module.lab.cardWanted(); };

    async function names() {
        wanted();
        return (await inputs()).map(d => d.label).filter(label => label !== "");
    }

    function stopStream() {
        if (source) source.disconnect();
        if (node) {
            node.port.onmessage = null;
            node.disconnect();
        }
        if (stream) for (const track of stream.getTracks()) track.stop();
        node = source = stream = null;
        record = null;
        if (Module.lab && Module.lab.speakerOffLeft) Module.lab.speakerOffLeft(false);
    }

    async function open(name) {
        close();
        wanted();
        const audio = audioContext();
        if (!audio) return FAULT.NO_OUTPUT;
        if (audio.sampleRate !== RATE) return FAULT.NO_OUTPUT;
        if (!haveMedia()) return FAULT.NO_ACCESS;
        let deviceId = chosenId;
        if (name !== "") {
            const found = (await inputs()).find(d => d.label === name);
            if (!found) return FAULT.NO_DEVICE;
            deviceId = found.deviceId;
        }
        const audioConstraints = Object.assign({}, CONSTRAINTS, deviceId ? { deviceId: { exact: deviceId } } : {});
        try {
            stream = await navigator.mediaDevices.getUserMedia({ audio: audioConstraints });
        } catch (error) {
            stream = null;
            return faultOfError(error);
        }
        const track = stream.getAudioTracks()[0];
        if (!track) {
            stopStream();
            return FAULT.NO_DEVICE;
        }
        const settings = track.getSettings ? track.getSettings() : {};
        if (settings.channelCount === 1) {
            stopStream();
            return FAULT.MONO;
        }
        try {
            if (!worklet) {
                const url = URL.createObjectURL(new Blob([WORKLET], { type: "text/javascript" }));
                worklet = audio.audioWorklet.addModule(url).finally(() => URL.revokeObjectURL(url));
            }
            await worklet;
            node = new AudioWorkletNode(audio, "lab-card", {
                numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [2],
                channelCount: 2, channelCountMode: "max", channelInterpretation: "discrete" });
        } catch (error) {
            worklet = null;
            stopStream();
            return FAULT.NO_OUTPUT;
        }
        try {
            // Some browsers take an input only at its own rate.
            source = audio.createMediaStreamSource(stream);
        } catch (error) {
            stopStream();
            return FAULT.NO_DEVICE;
        }
        lost = false;
        track.addEventListener("ended", () => { lost = true; });
        node.port.onmessage = event => deliver(event.data);
        source.connect(node);
        node.connect(audio.destination);
        openName = track.label || name;
        // The circuit hears the left output only: the speaker keeps to the right while the card is open.
        if (Module.lab && Module.lab.speakerOffLeft) Module.lab.speakerOffLeft(true);
        if (audio.state === "suspended") audio.resume().catch(() => {});
        // Browsers spread a mono input over both channels (and may say it has two): its first
        // frames tell.
        const first = await firstFrames(MONO_CHECK_FRAMES, MONO_CHECK_MS);
        if (first && oneChannelTwice(first, MONO_CHECK_FRAMES)) {
            close();
            return FAULT.MONO;
        }
        return FAULT.NONE;
    }

    function close() {
        stopStream();
        openName = "";
        lost = false;
    }

    function isOpen() { return node !== null; }

    function fault() {
        if (!isOpen()) return FAULT.NO_DEVICE;
        const track = stream.getAudioTracks()[0];
        if (lost || !track || track.readyState === "ended" || context.state === "closed") lost = true;
        return lost ? FAULT.LOST : FAULT.NONE;
    }

    function generator(hertz, level) {
        if (node) node.port.postMessage({ hertz, level: Math.max(0, Math.min(1, level)) });
    }

    // A mono input spread over both channels gives the same samples twice; a line input of two
    // channels never does, unless it is silent.
    function oneChannelTwice(data, frames) {
        let sound = false;
        for (let i = 0; i < frames; ++i) {
            if (data[2 * i] !== data[2 * i + 1]) return false;
            if (data[2 * i] !== 0) sound = true;
        }
        return sound;
    }

    // The next frames of the input, or null when they do not come within limitMs.
    async function firstFrames(frames, limitMs) {
        startRecord(frames);
        const started = performance.now();
        while (record && record.got < frames && performance.now() - started < limitMs && fault() === FAULT.NONE)
            await new Promise(resolve => setTimeout(resolve, 10));
        const got = record && record.got >= frames ? record.data : null;
        endRecord();
        return got;
    }

    function deliver(message) {
        if (!record || message.seq !== record.seq) return;
        record.channels = Math.min(record.channels, message.channels);
        const count = Math.min(message.count, record.wanted - record.got);
        record.data.set(message.frames.subarray(0, 2 * count), 2 * record.got);
        record.got += count;
    }

    // A record of the next frames the input gives.
    function startRecord(frames) {
        record = { data: new Float32Array(2 * frames), wanted: frames, got: 0, channels: 2, seq: ++records };
        if (node) node.port.postMessage({ record: frames, seq: records });
        if (context && context.state === "suspended") context.resume().catch(() => {});
    }

    // The frames recorded so far, or a fault as a negative number.
    function recorded() {
        const f = fault();
        if (f !== FAULT.NONE) return -f;
        if (!record) return 0;
        if (record.channels < 2) return -FAULT.MONO;
        if (record.got === record.wanted && oneChannelTwice(record.data, record.wanted)) return -FAULT.MONO;
        return record.got;
    }

    function takeRecord(heapOffset) {
        if (record) Module.HEAPF32.set(record.data, heapOffset);
        endRecord();
    }

    function endRecord() {
        record = null;
        if (node) node.port.postMessage({ record: 0 });
    }

    return {
        FAULT, grant, names, open, close, isOpen, fault, generator, startRecord, recorded, takeRecord, endRecord, unlock,
        name: () => (isOpen() ? openName : ""),
        // The page's choice of input; an open card of another input is closed, and the program
        // opens the chosen one before its next reading.
        choose(deviceId) {
            chosenId = deviceId || "";
            const track = stream ? stream.getAudioTracks()[0] : null;
            const openId = track && track.getSettings ? track.getSettings().deviceId : "";
            if (isOpen() && chosenId !== "" && openId !== chosenId) close();
        },
        inputs,
        // For tests: the open input's track, the card's audio context and its node.
        track: () => (stream ? stream.getAudioTracks()[0] : null),
        audio: () => context,
        node: () => node,
    };
})();
Module.labCard = labCard;
