// Measurement, not a test: how steadily the page's tones keep their time stamps, for the audio
// worklet and for the script node (?audio=script). Each buffer's first sample is due at a time
// of the program's clock; the page notes when the audio clock plays it; the differences should
// be one constant latency, and their spread is how far a tone moves from its stamp. Tone starts
// after silence are also matched with their stamps where the speaker's fade-out let them be told.
//   node measure_tones.mjs <folder of the built page>
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { serve } from "./serve.mjs";
import { launch, measure, openLab, toMainMenu } from "./page_driver.mjs";

const folder = process.argv[2];
const site = await serve(folder);
for (const [name, query] of [["audio worklet", ""], ["script node", "?audio=script"]]) {
    const profile = mkdtempSync(join(tmpdir(), "resonance-tones-"));
    const browser = await launch(profile);
    const page = await openLab(browser, site.url + query);
    await page.evaluate(() => { Module.lab.toneTrace = []; });
    await toMainMenu(page);
    await measure(page);
    await measure(page);
    const trace = await page.evaluate(() => Module.lab.toneTrace);
    const stamps = trace.filter(e => e.stampMs !== undefined).map(e => e.stampMs);
    const heard = trace.filter(e => e.heardMs !== undefined).map(e => e.heardMs);
    // The latency is the most common difference between a tone heard and the stamps up to 200 ms
    // before it (1 ms bins); each tone heard is then paired with the stamp nearest that latency.
    const bins = new Map();
    const candidates = heard.map(at => stamps.filter(s => s <= at && at - s < 200).map(s => at - s));
    for (const list of candidates) for (const d of list) bins.set(Math.round(d), (bins.get(Math.round(d)) ?? 0) + 1);
    const latency = [...bins.entries()].sort((a, b) => b[1] - a[1])[0][0];
    const deviations = candidates.filter(list => list.length > 0)
        .map(list => Math.min(...list.map(d => Math.abs(d - latency)))).sort((a, b) => a - b);
    const within = deviations.filter(d => d <= 2).length;
    const p95 = deviations[Math.floor(deviations.length * 0.95)];
    // Every buffer: how much later than its first sample was due it was played. Its spread is
    // how far any tone can move from its stamp.
    const lateInOrder = trace.filter(e => e.bufferLateMs !== undefined && e.bufferLateMs !== null).map(e => e.bufferLateMs);
    // SHOW_LATE=1 in the environment: every buffer's lateness in order.
    if (process.env.SHOW_LATE) console.log(lateInOrder.map(l => l.toFixed(1)).join(" "));
    const underrun = trace.filter(e => e.underrun).reduce((sum, e) => sum + e.underrun, 0);
    console.log(`${name}: ${underrun} samples of silence where no buffer had come`);
    // From one buffer to the next within an episode of sound (steps over 20 ms are a new episode).
    const steps = lateInOrder.slice(1).map((l, i) => Math.abs(l - lateInOrder[i])).filter(d => d < 20).sort((a, b) => a - b);
    console.log(`${name}: from buffer to buffer the lateness moves by ${steps[Math.floor(steps.length / 2)].toFixed(2)} ms (median), ` +
                `${steps[Math.floor(steps.length * 0.95)].toFixed(2)} ms (95 %), ${steps.at(-1).toFixed(2)} ms at most`);
    const late = [...lateInOrder].sort((a, b) => a - b);
    const lateMedian = late[Math.floor(late.length / 2)];
    const lateDeviation = late.map(l => Math.abs(l - lateMedian)).sort((a, b) => a - b);
    console.log(`${name}: ${late.length} buffers played ${lateMedian.toFixed(1)} ms after due; ` +
                `${lateDeviation.filter(d => d <= 2).length} within 2 ms of that, 95 % within ${lateDeviation[Math.floor(late.length * 0.95)].toFixed(2)} ms, largest ${lateDeviation.at(-1).toFixed(2)} ms`);
    console.log(`${name}: ${stamps.length} tone starts stamped, ${heard.length} heard after silence; latency ${latency} ms; ` +
                `${within} of ${deviations.length} within 2 ms of it, 95 % within ${p95.toFixed(2)} ms, largest ${deviations.at(-1).toFixed(2)} ms`);
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
}
await site.close();
