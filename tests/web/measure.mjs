// Measurements of the page, not a test: CPU time of the page's renderer at the main menu over
// 10 s against a blank page in the same browser, and the sizes of the page's files.
//   node measure.mjs <folder of the built page>
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { brotliCompressSync, constants as zlibConstants, gzipSync } from "node:zlib";
import puppeteer from "puppeteer-core";
import { serve } from "./serve.mjs";

const folder = process.argv[2];
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));
const chromium = execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();

async function rendererCpuMs(browser, seconds) {
    const session = await browser.target().createCDPSession();
    const cpu = async () => {
        const info = await session.send("SystemInfo.getProcessInfo");
        return info.processInfo.filter(p => p.type === "renderer").reduce((sum, p) => sum + p.cpuTime, 0);
    };
    const before = await cpu();
    await sleep(seconds * 1000);
    return ((await cpu()) - before) * 1000;
}

// What the Simulation page loads before its first picture; the page's and the program's texts of
// another language (page_texts.js, catalogue-CODE.bin) only for a page in that language.
let sent = 0;
const otherLanguage = readdirSync(folder).filter(file => /^catalogue-[\w-]+\.bin$/.test(file)).sort();
for (const file of ["resonance.wasm", "resonance.js", "lab.js", "index.html", "lab.css", "page_texts.js", ...otherLanguage]) {
    const data = readFileSync(join(folder, file));
    const brotli = brotliCompressSync(data, { params: { [zlibConstants.BROTLI_PARAM_QUALITY]: 11 } }).length;
    const always = file !== "page_texts.js" && !otherLanguage.includes(file);
    if (always) sent += brotli;
    console.log(`${file}: ${data.length} bytes, ${gzipSync(data, { level: 9 }).length} gzipped, ${brotli} as brotli${always ? "" : " (another language only)"}`);
}
console.log(`before the first picture: ${sent} bytes as brotli`);

const site = await serve(folder);
for (const which of ["blank", "lab"]) {
    const profile = mkdtempSync(join(tmpdir(), "resonance-measure-"));
    const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"];
    if (process.getuid?.() === 0) args.push("--no-sandbox");
    const browser = await puppeteer.launch({ executablePath: chromium, headless: true, userDataDir: profile, args });
    const page = await browser.newPage();
    await page.setViewport({ width: 1400, height: 1100 });
    if (which === "blank") {
        await page.goto("about:blank");
        await sleep(3000);
    }
    else {
        await page.goto(site.url);
        await page.waitForFunction(() => window.Module && Module.lab && Module.lab.firstColouredMs > 0);
        await page.evaluate(() => { window.seen = false; Module.lab.onText = t => { if (t === "Экспеpимент") window.seen = true; }; });
        for (let i = 0; i < 40 && !(await page.evaluate(() => window.seen)); ++i) { await page.keyboard.press("Enter"); await sleep(400); }
        await sleep(3000);  // the menu's sound has rested
    }
    const ms = await rendererCpuMs(browser, 10);
    console.log(`${which}: renderer CPU ${ms.toFixed(0)} ms in 10 s (${(ms / 100).toFixed(2)} % of a core)`);
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
}
await site.close();
