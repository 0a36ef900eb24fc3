// The page's sound card in the system's chromium, with its fake capture device playing a WAV
// that the test makes: the card's record gets both channels of the line input with the ratio
// and phase they were made with, and each fault (no such input, a mono input, access refused,
// the input gone, no frames in time) comes out as the program expects it; the lab's page offers
// access to the input and its choice once the program uses the card; and the Apparatus page
// measures a circuit through it. Usage:
//   node sound_card_test.mjs <folder of the card's page> <folder of the built page>
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";
import { execFileSync } from "node:child_process";
import { serve } from "./serve.mjs";
import { measure, processAndRecord, toMainMenu, waitForStored } from "./page_driver.mjs";

const [folder, labFolder] = process.argv.slice(2);
if (!labFolder) throw new Error("usage: node sound_card_test.mjs <folder of the card's page> <folder of the built page>");

const RATE = 48000;
// platform::SoundCardFault's order.
const FAULT = { NONE: 0, NO_DEVICE: 1, MONO: 2, NO_OUTPUT: 3, NO_ACCESS: 4, LOST: 5, TIMED_OUT: 6 };
// The line input as the test makes it: a sine on input 1 and input 2 at this ratio, leading by
// this phase. A frequency off the grid of whole periods in a record keeps the fit honest.
const HERTZ = 437, LEFT = 0.5, RATIO = 0.4, LEAD_DEGREES = 35;

// 16-bit PCM at 48 kHz, the given channels of a function of the frame's time.
function wav(path, channels, seconds, sample) {
    const frames = RATE * seconds;
    const data = Buffer.alloc(frames * channels * 2);
    for (let i = 0; i < frames; ++i)
        for (let c = 0; c < channels; ++c) data.writeInt16LE(Math.round(sample(i / RATE, c) * 32767), (i * channels + c) * 2);
    const header = Buffer.alloc(44);
    header.write("RIFF", 0);
    header.writeUInt32LE(36 + data.length, 4);
    header.write("WAVEfmt ", 8);
    header.writeUInt32LE(16, 16);
    header.writeUInt16LE(1, 20);
    header.writeUInt16LE(channels, 22);
    header.writeUInt32LE(RATE, 24);
    header.writeUInt32LE(RATE * channels * 2, 28);
    header.writeUInt16LE(channels * 2, 32);
    header.writeUInt16LE(16, 34);
    header.write("data", 36);
    header.writeUInt32LE(data.length, 40);
    writeFileSync(path, Buffer.concat([header, data]));
}

// Amplitude and phase (radians) of the sine of the given frequency in one channel of
// interleaved frames, by least squares.
function fit(frames, channel, hertz) {
    let ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
    for (let i = 0; i < frames.length / 2; ++i) {
        const w = (2 * Math.PI * hertz * i) / RATE, s = Math.sin(w), c = Math.cos(w), x = frames[2 * i + channel];
        ss += s * s; sc += s * c; cc += c * c; xs += x * s; xc += x * c;
    }
    const det = ss * cc - sc * sc;
    const a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    return { amplitude: Math.hypot(a, b), phase: Math.atan2(b, a) };
}

const work = mkdtempSync(join(tmpdir(), "resonance-card-"));
const site = await serve(folder);
const labSite = await serve(labFolder);

async function withCard(wavFile, extraArgs, body, url = site.url) {
    const args = ["--disable-gpu", "--no-first-run", "--autoplay-policy=no-user-gesture-required",
                  "--use-fake-device-for-media-stream", ...extraArgs];
    if (wavFile) args.push(`--use-file-for-fake-audio-capture=${wavFile}`);
    if (process.getuid?.() === 0) args.push("--no-sandbox");
    const executablePath = execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" }).trim();
    const profile = mkdtempSync(join(work, "profile-"));
    const browser = await puppeteer.launch({ executablePath, headless: true, userDataDir: profile, args });
    try {
        const page = await browser.newPage();
        const errors = [];
        page.on("pageerror", error => errors.push(error.message));
        await page.setViewport({ width: 1400, height: 1100 });
        await page.goto(url);
        if (url === site.url)
            await page.waitForFunction(() => window.Module && (Module.stepWaiting || Module.answers.length > 0), { timeout: 15000 });
        else await page.waitForFunction(() => window.Module && Module.lab && Module.lab.ready, { timeout: 15000 });
        await body(text => page.evaluate(t => window.step(t), text), page);
        assert.deepEqual(errors, []);
    } finally {
        await browser.close();
    }
}

const stereo = join(work, "stereo.wav"), mono = join(work, "mono.wav");
const lead = (LEAD_DEGREES * Math.PI) / 180;
wav(stereo, 2, 3, (t, c) => (c === 0 ? LEFT : LEFT * RATIO) * Math.sin(2 * Math.PI * HERTZ * t + (c === 0 ? 0 : lead)));
wav(mono, 1, 2, t => 0.5 * Math.sin(2 * Math.PI * HERTZ * t));

test("a record holds both channels of the line input, with their ratio and phase", async () => {
    await withCard(stereo, ["--use-fake-ui-for-media-stream"], async (step, page) => {
        const { names } = await step("names");
        assert.ok(names.length > 0, "the fake inputs are listed once access is granted");
        assert.equal((await step("open No such input")).fault, FAULT.NO_DEVICE);
        const opened = await step("open ");
        assert.equal(opened.fault, FAULT.NONE);
        assert.notEqual(opened.name, "", "the open input is named");
        // The generator: the sine on the left output, the right silent, and a change of
        // frequency and level that keeps the phase (no step between two samples).
        // A tap on the card's output, on the audio thread (a script node on the page's thread could
        // miss buffers).
        await page.evaluate(async () => {
            const audio = Module.labCard.audio();
            const source = "class Tap extends AudioWorkletProcessor { process(inputs) { const i = inputs[0];" +
                " if (i.length > 1) this.port.postMessage([i[0].slice(), i[1].slice()]); return true; } }" +
                " registerProcessor('tap', Tap);";
            await audio.audioWorklet.addModule(URL.createObjectURL(new Blob([source], { type: "text/javascript" })));
            const tap = new AudioWorkletNode(audio, "tap", { numberOfOutputs: 0, channelCount: 2, channelCountMode: "explicit" });
            window.heard = [[], []];
            tap.port.onmessage = event => {
                for (let c = 0; c < 2; ++c) for (const x of event.data[c]) window.heard[c].push(x);
            };
            Module.labCard.node().connect(tap);
        });
        assert.equal((await step("generator 1000 0.5")).fault, FAULT.NONE);
        await page.waitForFunction(() => window.heard[0].some(x => x !== 0) && window.heard[0].length > 24000, { timeout: 5000 });
        assert.equal((await step("generator 700 0.5")).fault, FAULT.NONE);
        await page.waitForFunction(() => window.heard[0].length > 48000, { timeout: 5000 });
        const stepsUpTo = await page.evaluate(() => window.heard[0].length);
        assert.equal((await step("generator 700 0.25")).fault, FAULT.NONE);
        await page.waitForFunction(n => window.heard[0].length > n + 24000, { timeout: 5000 }, stepsUpTo);
        const [left, right] = await page.evaluate(() => window.heard);
        const start = left.findIndex(x => x !== 0);
        const steady = left.slice(start + 4800, start + 14400).flatMap(x => [x, 0]);
        assert.ok(Math.abs(fit(steady, 0, 1000).amplitude - 0.5) < 0.001, "the sine at its level on the left");
        assert.ok(right.every(x => x === 0), "the right output is silent");
        const largestStep = Math.max(...left.slice(start + 1, stepsUpTo).map((x, i) => Math.abs(x - left[start + i])));
        assert.ok(largestStep <= 0.5 * 2 * Math.PI * (1000 / RATE) * 1.01, `the sine keeps its phase (largest step ${largestStep})`);
        assert.ok(left.slice(-9600).some(x => Math.abs(x) > 0.2) && left.slice(-9600).every(x => Math.abs(x) <= 0.25 + 1e-6),
                  "the new level follows");
        for (let i = 0; i < 2; ++i) {
            const record = await step("record 9600 2000");
            assert.equal(record.fault, FAULT.NONE);
            const left = fit(record.frames, 0, HERTZ), right = fit(record.frames, 1, HERTZ);
            if (process.env.SHOW_FIT) console.log(JSON.stringify({ left, right, head: record.frames.slice(0, 8) }));
            assert.ok(Math.abs(left.amplitude - LEFT) < 0.01, `input 1's amplitude ${left.amplitude}`);
            assert.ok(Math.abs(right.amplitude / left.amplitude - RATIO) < 0.002, `ratio ${right.amplitude / left.amplitude}`);
            let degrees = ((right.phase - left.phase) * 180) / Math.PI;
            degrees = ((degrees + 540) % 360) - 180;
            assert.ok(Math.abs(degrees - LEAD_DEGREES) < 0.2, `phase ${degrees}°`);
        }
        assert.equal((await step("close")).fault, FAULT.NO_DEVICE, "a closed card answers NO_DEVICE");
    });
});

test("a mono input, a refused access, a lost input and a stalled capture are told apart", async () => {
    await withCard(mono, ["--use-fake-ui-for-media-stream"], async step => {
        assert.equal((await step("open ")).fault, FAULT.MONO);
    });
    await withCard(stereo, ["--deny-permission-prompts"], async step => {
        assert.equal((await step("open ")).fault, FAULT.NO_ACCESS);
    });
    await withCard(stereo, ["--use-fake-ui-for-media-stream"], async (step, page) => {
        assert.equal((await step("open ")).fault, FAULT.NONE);
        // No frames while the audio stands still (and the card cannot start it again): the
        // record gives up at its limit.
        await page.evaluate(() => {
            const audio = Module.labCard.audio();
            audio.resume = () => Promise.resolve();
            return audio.suspend();
        });
        const stalled = await step("record 4800 300");
        assert.equal(stalled.fault, FAULT.TIMED_OUT);
        assert.ok(stalled.frames.every(x => x === 7), "a record that timed out leaves its buffer");
        await page.evaluate(() => {
            const audio = Module.labCard.audio();
            delete audio.resume;
            return audio.resume();
        });
        assert.equal((await step("record 4800 2000")).fault, FAULT.NONE);
        // The input goes away (stopping a track fires no "ended"; its state says it).
        await page.evaluate(() => Module.labCard.track().stop());
        const gone = await step("record 4800 2000");
        assert.equal(gone.fault, FAULT.LOST);
        assert.ok(gone.frames.every(x => x === 7), "a record of a lost input leaves its buffer");
    });
});

test("the Apparatus page's control grants access to the line input and picks one", async () => {
    await withCard(stereo, ["--use-fake-ui-for-media-stream"], async (step, page) => {
        assert.equal(await page.$eval("#card", e => e.hidden), false, "the control shows on the Apparatus page");
        assert.equal(await page.$eval("#card-input", e => e.labels[0].textContent), "Линейный вход");
        // Where the buttons are folded into one, it opens them.
        if (await page.$eval("#app", e => e.classList.contains("fold"))) await page.click("#menu");
        await page.focus("#card-grant");
        assert.equal(await page.evaluate(() => document.activeElement.id), "card-grant", "the button takes the focus");
        await page.keyboard.press("Enter");
        await page.waitForFunction(() => /Доступ к линейному входу получен/.test(document.getElementById("status").textContent), { timeout: 5000 });
        assert.ok(await page.$eval("#card-input", e => e.options.length) > 2, "the inputs are listed by name");
        const choice = await page.$eval("#card-input", e => e.options[2].value);
        await page.select("#card-input", choice);
        assert.match(await page.$eval("#status", e => e.textContent), /будет взят/);
        // The choice is what the card opens when the program names no input; choosing another
        // closes the card, for the program to open that one.
        assert.equal(await page.evaluate(() => Module.labCard.open("")), 0);
        assert.equal(await page.evaluate(() => Module.labCard.track().getSettings().deviceId), choice);
        await page.select("#card-input", await page.$eval("#card-input", e => e.options[1].value));
        assert.equal(await page.evaluate(() => Module.labCard.isOpen()), false);
    }, labSite.url + "apparatus.html");
});

test("the Apparatus page measures a circuit with the sound card: the recorded ratio and phase are the circuit's", async () => {
    // Circuit 0 of the model (150 ohm, 1 H, 0.47 uF in series), input 2 across the capacitor, at
    // the generator's first frequency, 200 Hz: whole periods, so that the looped file is the
    // steady state.
    const f = 200, w = 2 * Math.PI * f;
    const zc = { re: 0, im: -1 / (w * 0.47e-6) };
    const total = { re: 150, im: w * 1.0 + zc.im };
    const gain = Math.hypot(zc.re, zc.im) / Math.hypot(total.re, total.im);
    const shift = Math.atan2(zc.im, zc.re) - Math.atan2(total.im, total.re);
    const circuit = join(work, "circuit.wav");
    wav(circuit, 2, 4, (t, c) => (c === 0 ? 0.2 * Math.sin(w * t) : 0.2 * gain * Math.sin(w * t + shift)));
    await withCard(circuit, ["--use-fake-ui-for-media-stream"], async (step, page) => {
        await toMainMenu(page);
        await measure(page);
        await processAndRecord(page);
        await waitForStored(page, "autosave.dat");
        const saved = await page.evaluate(() => new TextDecoder().decode(Module.FS.readFile("/lab/autosave.dat")));
        const row = saved.split(/\r?\n/).find(line => !line.startsWith("//") && line.split("\t").length >= 4);
        assert.ok(row, `a result row in the autosave: ${saved}`);
        const [frequency, ratio, phase] = row.split("\t").slice(-3).map(Number);
        const wantPhase = (shift * 180) / Math.PI;
        console.log(`recorded ${frequency} Hz, ratio ${ratio} (made ${gain.toFixed(4)}), phase ${phase} (made ${wantPhase.toFixed(2)})`);
        assert.ok(Math.abs(frequency - f) < 0.5, `frequency ${frequency}`);
        // The automatic fit itself errs by up to about 2 degrees, depending on where the record starts.
        assert.ok(Math.abs(ratio / gain - 1) < 0.005, `ratio ${ratio}, made ${gain}`);
        assert.ok(Math.abs(phase - wantPhase) < 2.5, `phase ${phase}, made ${wantPhase}`);
    }, labSite.url + "apparatus.html");
});

test.after(async () => {
    await labSite.close();
    await site.close();
    rmSync(work, { recursive: true, force: true });
});
