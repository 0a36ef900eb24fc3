// The speaker: the program's tones rendered buffer by buffer on the page's thread and played by
// an audio worklet (a script node where the browser has none), and the mute button, which F12
// works too.
var labSpeaker = (() => {
    "use strict";

    // Frames of the audio node: about 21 ms at 48 kHz.
    const AUDIO_FRAMES = 1024;
    // At most this many buffers more are asked for ahead after the audio ran out.
    const MAX_EXTRA_BUFFERS = 4;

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
        this.extra = 0;   // buffers asked for ahead beyond the first ones, after underruns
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
            // The buffers more that earlier underruns asked for stay asked for after a rest.
            for (let k = 0; k < this.extra; ++k) this.ask(false);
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
            // Nothing queued: the page's thread was late, and the gap is heard as silence. One
            // more buffer is asked for ahead from now on (up to a few), so that a page whose
            // thread is often late is late once.
            this.endFrame += out.length - i;
            this.port.postMessage({ underrun: out.length - i });
            if (this.extra < ${MAX_EXTRA_BUFFERS}) {
                ++this.extra;
                this.ask(false);
            }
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

    function start(page) {
        const { lab, status } = page;
        const soundHint = status.textContent;
        const muteButton = document.getElementById("mute");
        // The button shows the state the program's speaker has, whichever of F12 and the button
        // changed it.
        page.muteChanged = () => {
            const muted = Module._web_audio_muted() !== 0;
            muteButton.setAttribute("aria-pressed", String(muted));
            status.textContent = muted ? "Звук выключен." : "Звук включён.";
        };
        muteButton.addEventListener("click", page.afterAction(() => {
            if (!lab.ready) return;
            Module._web_audio_toggle_mute();
            page.muteChanged();
        }));

        Object.assign(lab, {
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
                            else if (event.data.underrun) {
                                ++this.underruns;
                                if (this.toneTrace) this.toneTrace.push({ underrun: event.data.underrun });
                            }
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
            // What was queued before a rest was made for a time long gone: the node starts afresh.
            wakeAudio() {
                this.silentBuffers = 0;
                if (!this.audio || this.audio.state !== "suspended") return;
                this.audioRested = true;
                if (this.audioNode && this.audioNode.port) this.audioNode.port.postMessage("rest");
                this.audio.resume();
            },
        });
    }

    return { AUDIO_FRAMES, start };
})();
if (typeof module !== "undefined") module.exports = labSpeaker;
