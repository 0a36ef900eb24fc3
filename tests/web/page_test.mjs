// The whole page in the system's chromium, driven over its DevTools protocol: the page loads,
// the greeting reaches the canvas, keys reach the main menu, an experiment is measured and
// plotted with its tones, Processing records the result, Analysis saves it with F10, the file
// and the autosave reach the browser's storage, and a reload keeps them. Usage:
//   node page_test.mjs <folder of the built page>
// The figures it prints (first coloured frame, the plot's time on screen) are measurements, not
// assertions.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";
import { serve } from "./serve.mjs";

// Processing and Analysis: set to false to leave them out (the file then comes in through the
// page's upload button). With them, a result is recorded, saved in Analysis with F10 as
// RESULT_NAME, and found with the autosave in the browser's storage.
const WITH_PROCESSING_AND_ANALYSIS = true;
const RESULT_NAME = "web1.dat";
const LAB_FOLDER = "/lab";
// DEBUG_PAGE=1 in the environment: a failed wait prints the last texts drawn and leaves a picture.
const FAILURE_PICTURE = join(tmpdir(), "resonance-web-failure.png");

const folder = process.argv[2];
if (!folder) throw new Error("usage: node page_test.mjs <folder of the built page>");

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

function chromiumPath() {
    return execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" }).trim();
}

async function launch(profile) {
    const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--autoplay-policy=no-user-gesture-required"];
    // Chromium refuses to start as root inside its sandbox; users are never root.
    if (process.getuid?.() === 0) args.push("--no-sandbox");
    return puppeteer.launch({ executablePath: chromiumPath(), headless: true, userDataDir: profile, args });
}

// Texts the program draws, with the page's time, from the moment the test listens.
async function listenToTexts(page) {
    await page.evaluate(() => {
        window.textsDrawn = [];
        Module.lab.onText = text => window.textsDrawn.push({ text, atMs: performance.now() });
    });
}

async function waitForText(page, text, timeoutMs = 15000) {
    try {
        await page.waitForFunction(t => window.textsDrawn.some(entry => entry.text === t), { timeout: timeoutMs, polling: 50 }, text);
    } catch (error) {
        if (process.env.DEBUG_PAGE) {
            console.log(await page.evaluate(() => JSON.stringify(window.textsDrawn.map(e => e.text).slice(-40))));
            await page.screenshot({ path: FAILURE_PICTURE });
        }
        throw new Error(`"${text}" never drawn: ${error.message}`);
    }
    return page.evaluate(t => window.textsDrawn.find(entry => entry.text === t).atMs, text);
}

async function textSeen(page, text) {
    return page.evaluate(t => window.textsDrawn.some(entry => entry.text === t), text);
}

// Pixels of the canvas with exactly the given colour.
async function countColour(page, [r, g, b]) {
    return page.evaluate((r, g, b) => {
        const canvas = document.getElementById("canvas");
        const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        let n = 0;
        for (let i = 0; i < data.length; i += 4) if (data[i] === r && data[i + 1] === g && data[i + 2] === b) ++n;
        return n;
    }, r, g, b);
}

async function press(page, key, pauseMs = 150) {
    await page.keyboard.press(key);
    await sleep(pauseMs);
}

// Types a key once the program waits for one (a blocking read, or a polling loop that found
// none) since the key before: a key typed earlier could be emptied out of the buffer before
// the screen reads it.
let keyWaitsAtLastKey = -1;
async function untilAsked(page) {
    await page.waitForFunction(n => Module.lab.keyWaits > n, { timeout: 20000, polling: 20 }, keyWaitsAtLastKey);
}

async function pressWhenAsked(page, key) {
    await untilAsked(page);
    keyWaitsAtLastKey = await page.evaluate(() => Module.lab.keyWaits);
    await page.keyboard.press(key);
}

async function typeWhenAsked(page, text) {
    for (const character of text) await pressWhenAsked(page, character);
}

// Files of the program's folder as the browser's storage holds them.
async function storedFiles(page) {
    return page.evaluate(folderPath => new Promise((resolve, reject) => {
        const open = indexedDB.open(folderPath);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
            const db = open.result;
            if (!db.objectStoreNames.contains("FILE_DATA")) { resolve([]); return; }
            const keys = db.transaction("FILE_DATA").objectStore("FILE_DATA").getAllKeys();
            keys.onsuccess = () => resolve(keys.result.map(String));
            keys.onerror = () => reject(keys.error);
        };
    }), LAB_FOLDER);
}

async function waitForStored(page, name) {
    const path = LAB_FOLDER + "/" + name;
    for (let i = 0; i < 50; ++i) {
        if ((await storedFiles(page)).includes(path)) return;
        await sleep(100);
    }
    if (process.env.DEBUG_PAGE) {
        console.log(await page.evaluate(() => JSON.stringify({ files: Module.FS.readdir("/lab"), cwd: Module.FS.cwd(), texts: window.textsDrawn.map(e => e.text).slice(-40) })));
        await page.screenshot({ path: FAILURE_PICTURE });
    }
    assert.fail(`${path} never reached the browser's storage`);
}

const YELLOW = [0xff, 0xff, 0x55];
const MAIN_MENU = "Экспеpимент";

test("the lab in the browser, from the greeting to a kept file", async () => {
    const profile = mkdtempSync(join(tmpdir(), "resonance-web-"));
    const site = await serve(folder);
    const browser = await launch(profile);
    try {
        const page = await browser.newPage();
        const errors = [];
        page.on("pageerror", error => errors.push(error.message));
        page.on("dialog", dialog => dialog.accept());
        await page.setViewport({ width: 1400, height: 1100 });
        await page.goto(site.url);

        // The greeting: the program's first screen, its large yellow letters on the canvas.
        await page.waitForFunction(() => window.Module && Module.lab && Module.lab.firstColouredMs > 0, { timeout: 15000 });
        const firstColouredMs = await page.evaluate(() => Module.lab.firstColouredMs);
        console.log(`first coloured frame ${firstColouredMs.toFixed(0)} ms after the page began to load`);
        await page.waitForFunction(() => Module.lab.presents > 3, { timeout: 5000 });
        await sleep(500);
        assert.ok((await countColour(page, YELLOW)) > 500, "the greeting's yellow letters are on the canvas");
        await listenToTexts(page);

        // The opening screens give way to ENTER, one screen a key; their melodies take keys
        // between notes, so these keys go by the clock.
        for (let i = 0; i < 40 && !(await textSeen(page, MAIN_MENU)); ++i) await press(page, "Enter", 400);
        assert.ok(await textSeen(page, MAIN_MENU), "the main menu came up");
        await untilAsked(page);

        // An experiment: its menu entry, the circuit kind, the frequency, then the measured plot.
        await pressWhenAsked(page, "Enter");
        await pressWhenAsked(page, "Enter");
        await waitForText(page, "Выбоp частоты генеpатоpа");
        await pressWhenAsked(page, "Enter");
        const plotStartMs = await waitForText(page, "Результат измеpения");
        const plotEndMs = await waitForText(page, "<ENTER> - запомнить данные,      <ESC> - игноpиpовать данные");
        assert.ok(await textSeen(page, "Экспеpимент номеp 1"), "the plot is of experiment 1");
        console.log(`the plot took ${(plotEndMs - plotStartMs).toFixed(0)} ms on screen`);
        // The first key started the sound; the plot's tones went through it.
        assert.ok(await page.evaluate(() => Module.lab.audio !== null && Module.lab.soundingBuffers > 0), "the plot was heard");
        await page.evaluate(() => { window.textsDrawn = []; });
        await pressWhenAsked(page, "Enter");
        await waitForText(page, MAIN_MENU);

        let kept = "uploaded.dat";
        if (WITH_PROCESSING_AND_ANALYSIS) {
            kept = RESULT_NAME;
            // Processing: the plot, the mode menu on "automatic", its help, the fitted results,
            // recorded under chain 1 without a question; the notice that it is stored.
            for (const key of ["ArrowDown", "Enter", "Enter", "Enter", "Enter"]) await pressWhenAsked(page, key);
            await waitForText(page, "Обpаботка pезультатов");
            await pressWhenAsked(page, "Space");
            await waitForStored(page, "autosave.dat");
            // Analysis: the table, F10, the name, and the notices after it.
            await pressWhenAsked(page, "ArrowDown");
            await pressWhenAsked(page, "Enter");
            await pressWhenAsked(page, "F10");
            await typeWhenAsked(page, RESULT_NAME);
            await pressWhenAsked(page, "Enter");
            await pressWhenAsked(page, "Enter");
            await waitForText(page, "Данные записаны на файл!!!");
            await pressWhenAsked(page, "Space");
            await pressWhenAsked(page, "Space");
        } else {
            // A results file comes in through the page's upload button.
            const upload = join(profile, kept);
            writeFileSync(upload, "// results\r\n  1\r\n\t1\t1\t1000.000000\t0.500000\t10.000000\r\n");
            await (await page.$("#upload-file")).uploadFile(upload);
        }
        await waitForStored(page, kept);

        // A reload starts the program anew with the folder as the browser kept it.
        await page.reload();
        await page.waitForFunction(() => window.Module && Module.lab && Module.lab.firstColouredMs > 0, { timeout: 15000 });
        await page.waitForFunction((folderPath, name) => {
            try { return Module.FS.readdir(folderPath).includes(name); } catch { return false; }
        }, { timeout: 5000 }, LAB_FOLDER, kept);
        const listed = await page.$$eval("#files option", options => options.map(option => option.value));
        assert.ok(listed.includes(kept), "the download list offers the kept file");
        if (WITH_PROCESSING_AND_ANALYSIS) assert.ok(listed.includes("autosave.dat"), "the autosave is kept too");
        assert.deepEqual(errors, [], "no errors on the page");
    } finally {
        await browser.close();
        await site.close();
        rmSync(profile, { recursive: true, force: true });
    }
});
