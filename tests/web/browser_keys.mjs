// Which keys a real chromium window leaves to the page, not a test: the page in a window on the
// running X display (under Xvfb for one), each key combination typed with xdotool through the
// X server as a user would. Prints, for each, whether the page got the keydown, whether the key
// went to the program, and whether the browser reloaded the page, opened tabs or went full screen.
//   node browser_keys.mjs <folder of the built page> ctrl+F5 F5 F11 ...
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";
import { serve } from "./serve.mjs";

const [folder, ...combinations] = process.argv.slice(2);
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));
const chromium = execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
const profile = mkdtempSync(join(tmpdir(), "resonance-keys-"));
const site = await serve(folder);
const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-sync",
              "--window-size=1280,1000", "--window-position=0,0"];
if (process.getuid?.() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: chromium, headless: false, defaultViewport: null, userDataDir: profile, args });
const page = (await browser.pages())[0];
const started = () => page.waitForFunction(() => window.Module && Module.lab && Module.lab.firstColouredMs > 0);
await page.goto(site.url);
await started();
execFileSync("xdotool", ["mousemove", "640", "500", "click", "1"]);
await sleep(300);
for (const combination of combinations) {
    await page.evaluate(() => {
        window.marker = true;
        window.seen = [];
        if (!window.listening) window.addEventListener("keydown", event => window.seen.push(event.code), true);
        window.listening = true;
        window.before = Module.lab.keysToProgram;
    });
    execFileSync("xdotool", ["key", combination]);
    await sleep(1000);
    let result;
    try {
        result = await page.evaluate(() => ({ reloaded: !window.marker, seen: window.seen ?? [], toProgram: Module.lab.keysToProgram - (window.before ?? 0), fullscreen: !!document.fullscreenElement }));
    } catch (error) {
        result = { pageGone: true };
    }
    result.tabs = (await browser.pages()).length;
    console.log(combination, JSON.stringify(result));
    if (result.pageGone) break;
    if (result.fullscreen) await page.evaluate(() => document.exitFullscreen());
    if (result.reloaded) await started();
    await sleep(300);
}
await browser.close();
await site.close();
rmSync(profile, { recursive: true, force: true });
