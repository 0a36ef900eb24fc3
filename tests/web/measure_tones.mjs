// Measurement, not a test: how steadily the page's tones keep their time stamps, for the audio
// worklet and for the script node (?audio=script). Each buffer's first sample is due at a time
// of the program's clock; the page notes when the audio clock plays it. Within a stretch of
// sound (from a start of the audio to its rest) the differences should stay the first buffer's:
// their spread is how far a tone moves from its stamp. Tone starts after silence are also matched
// with their stamps where the speaker's fade-out let them be told.
//   node measure_tones.mjs <folder of the built page>
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { serve } from "./serve.mjs";
import { launch, measure, openLab, sleep, toMainMenu } from "./page_driver.mjs";

const folder = process.argv[2];
const site = await serve(folder);
for (const [name, query] of [["audio worklet", ""], ["script node", "?audio=script"]]) {
    const profile = mkdtempSync(join(tmpdir(), "resonance-tones-"));
    const browser = await launch(profile);
    const page = await openLab(browser, site.url + query);
    await page.evaluate(() => { Module.lab.toneTrace = []; });
    await toMainMenu(page);
    await measure(page);
    // Long enough for the audio to rest: the second measurement is a stretch of its own.
    await sleep(1500);
    await measure(page);
    const trace = await page.evaluate(() => Module.lab.toneTrace);
    const stamps = trace.filter(e => e.stampMs !== undefined).map(e => e.stampMs);
    // A stretch of sound runs from a start of the audio to its rest (the audio clock stands still
    // between). Its times on the audio clock are heard where the output's last timestamp of the
    // stretch puts them: the first ones, taken before the output had begun, are rough.
    const offsetOf = new Map();
    for (const e of trace) if (e.stretch !== undefined && Number.isFinite(e.offsetMs)) offsetOf.set(e.stretch, e.offsetMs);
    const heard = (seconds, stretch) => seconds * 1000 + offsetOf.get(stretch);
    const buffers = trace.filter(e => e.bufferAt !== undefined && offsetOf.has(e.stretch))
        .map(e => ({ stretch: e.stretch, lateMs: heard(e.bufferAt, e.stretch) - e.dueMs }));
    // SHOW_LATE=1 in the environment: every buffer's lateness in order.
    if (process.env.SHOW_LATE) console.log(buffers.map(b => b.lateMs.toFixed(1)).join(" "));
    // The first buffer's lateness is the latency every tone of its stretch should keep.
    const latencyOf = new Map();
    for (const b of buffers) if (!latencyOf.has(b.stretch)) latencyOf.set(b.stretch, b.lateMs);
    const sorted = list => [...list].sort((a, b) => a - b);
    const summary = list => {
        const s = sorted(list);
        return `${s.filter(d => d <= 2).length} of ${s.length} within 2 ms, 95 % within ${s[Math.floor(s.length * 0.95)].toFixed(2)} ms, ` +
               `largest ${s.at(-1).toFixed(2)} ms`;
    };
    const latencies = sorted([...latencyOf.values()]);
    const underrun = trace.filter(e => e.underrun).reduce((sum, e) => sum + e.underrun, 0);
    console.log(`${name}: ${underrun} samples of silence where no buffer had come; ${latencies.length} stretches of sound, ` +
                `latency ${latencies[0].toFixed(1)} to ${latencies.at(-1).toFixed(1)} ms`);
    console.log(`${name}: buffers against their stretch's first: ${summary(buffers.map(b => Math.abs(b.lateMs - latencyOf.get(b.stretch))))}`);
    // Tone starts after silence that the speaker's fade-out let be told, each with the stamp
    // nearest to where its stretch's latency puts it.
    const tones = trace.filter(e => e.toneAt !== undefined && latencyOf.has(e.stretch));
    const toneDeviations = tones.map(e => {
        const at = heard(e.toneAt, e.stretch) - latencyOf.get(e.stretch);
        return Math.min(...stamps.map(s => Math.abs(at - s)));
    });
    console.log(`${name}: ${stamps.length} tone starts stamped, ${tones.length} heard after silence; ` +
                `against their stretch's latency: ${summary(toneDeviations)}`);
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
}
await site.close();
