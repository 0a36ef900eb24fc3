// Driving the page in the system's chromium over its DevTools protocol, for the page tests: a
// browser, the lab on a tab, keys typed once the program waits for one, texts drawn, and the
// files of the program's folder as the browser's storage holds them.
import { execFileSync } from "node:child_process";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import puppeteer from "puppeteer-core";
import { serve } from "./serve.mjs";
import { startSoundServer } from "./sound_server.mjs";

export const LAB_FOLDER = "/lab";
export const MAIN_MENU = "Экспеpимент";
// DEBUG_PAGE=1 in the environment: a failed wait prints the last texts drawn and leaves a picture.
const FAILURE_PICTURE = join(tmpdir(), "resonance-web-failure.png");

export const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// The engine the tests drive: RESONANCE_BROWSER=chromium (the default) or firefox (Debian's
// firefox-esr, over WebDriver BiDi).
export const ENGINE = process.env.RESONANCE_BROWSER || "chromium";
export const IN_CHROMIUM = ENGINE === "chromium";

function programPath(names) {
    return execFileSync("sh", ["-c", names.map(name => `command -v ${name}`).join(" || ")], { encoding: "utf8" }).trim();
}

// A test that needs what only Chromium's DevTools protocol gives (touch emulation, a throttled
// line, clearing a site's storage): skipped elsewhere, with the reason in the output.
export function chromiumOnly(what) {
    return IN_CHROMIUM ? false : `${ENGINE} has no means for ${what} over WebDriver BiDi`;
}

// With insecureHost, that name leads to this machine and a page served by it is no secure context
// (as one over plain http from another machine): no Web Locks, no audio worklet.
export async function launch(profile, { insecureHost } = {}) {
    if (ENGINE === "firefox") {
        const sound = await startSoundServer(`${profile}-sound`);
        const browser = await puppeteer.launch({
            browser: "firefox", executablePath: programPath(["firefox-esr", "firefox"]), headless: true, userDataDir: profile,
            env: { ...process.env, PULSE_SERVER: sound.server },
            extraPrefsFirefox: {
                // Sound without a gesture of the test's own, as the other engines are started.
                "media.autoplay.default": 0, "media.autoplay.blocking_policy": 0,
                // Tabs side by side go on at full pace, as in windows of their own.
                "dom.min_background_timeout_value": 4, "dom.timeout.enable_budget_timer_throttling": false,
                "dom.suspend_inactive.enabled": false,
                ...(insecureHost ? { "network.dns.localDomains": insecureHost } : {}),
                // No questions about persistent storage.
                "dom.storage.default_persist": false, "permissions.default.persistent-storage": 2,
            },
        });
        const close = browser.close.bind(browser);
        browser.close = async () => {
            await close();
            await sound.stop();
            rmSync(`${profile}-sound`, { recursive: true, force: true });
        };
        return browser;
    }
    if (ENGINE !== "chromium") throw new Error(`RESONANCE_BROWSER=${ENGINE}: chromium or firefox`);
    const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--autoplay-policy=no-user-gesture-required",
                  // Tabs side by side go on at full pace, as in windows of their own.
                  "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                  "--disable-backgrounding-occluded-windows"];
    if (insecureHost) args.push(`--host-resolver-rules=MAP ${insecureHost} 127.0.0.1`);
    // Chromium refuses to start as root inside its sandbox; users are never root.
    if (process.getuid?.() === 0) args.push("--no-sandbox");
    return puppeteer.launch({ executablePath: programPath(["chromium", "chromium-browser"]), headless: true, userDataDir: profile, args });
}

// The built page served on loopback and a browser with a profile of its own, both gone after the
// file's tests.
export async function servedPage(folder, name) {
    const profile = mkdtempSync(join(tmpdir(), `resonance-web-${name}-`));
    const site = await serve(folder);
    const browser = await launch(profile);
    test.after(async () => {
        await browser.close();
        await site.close();
        rmSync(profile, { recursive: true, force: true });
    });
    return { site, browser };
}

async function debugDump(page) {
    if (!process.env.DEBUG_PAGE) return;
    console.log(await page.evaluate(() => JSON.stringify({
        texts: (window.textsDrawn || []).map(e => e.text).slice(-40),
        files: Module.FS.readdir("/lab"),
        status: document.getElementById("status").textContent,
    })));
    await page.screenshot({ path: FAILURE_PICTURE });
}

// A tab with the lab loaded and its first coloured frame drawn; errors of the page are collected
// in page.errors, and its confirmations accepted.
export async function openLab(browser, url) {
    const page = await browser.newPage();
    page.errors = [];
    page.on("pageerror", error => page.errors.push(error.message));
    page.on("dialog", dialog => dialog.accept());
    await page.setViewport({ width: 1400, height: 1100 });
    await page.goto(url);
    await started(page);
    return page;
}

export async function started(page) {
    // Polled by time, not by animation frames, which a tab behind another never gets.
    await page.waitForFunction(() => window.Module && Module.lab && Module.lab.firstColouredMs > 0, { timeout: 15000, polling: 100 });
    // A page loaded anew counts the program's waits from 0.
    keyWaitsAtLastKey.delete(page);
}

// Texts the program draws, with the page's time, from the moment the test listens.
export async function listenToTexts(page) {
    await page.evaluate(() => {
        window.textsDrawn = [];
        Module.lab.onText = text => window.textsDrawn.push({ text, atMs: performance.now() });
    });
}

export async function forgetTexts(page) {
    await page.evaluate(() => { window.textsDrawn = []; });
}

export async function waitForText(page, text, timeoutMs = 15000) {
    try {
        await page.waitForFunction(t => window.textsDrawn.some(entry => entry.text === t), { timeout: timeoutMs, polling: 50 }, text);
    } catch (error) {
        await debugDump(page);
        throw new Error(`"${text}" never drawn: ${error.message}`);
    }
    return page.evaluate(t => window.textsDrawn.find(entry => entry.text === t).atMs, text);
}

export async function textSeen(page, text) {
    return page.evaluate(t => window.textsDrawn.some(entry => entry.text === t), text);
}

// Waits until the canvas's text alternative names the program and the given screen.
export async function waitForLabel(page, screen) {
    const label = `Изучение явления резонанса: ${screen}`;
    try {
        await page.waitForFunction(l => document.getElementById("canvas").getAttribute("aria-label") === l, { timeout: 10000, polling: 50 }, label);
    } catch (error) {
        const shown = await page.$eval("#canvas", e => e.getAttribute("aria-label"));
        throw new Error(`the canvas is labelled "${shown}", not "${label}"`);
    }
}

// The space bar's key as every engine's driver knows it (BiDi has no name "Space").
const keyName = key => (key === "Space" ? " " : key);

export async function press(page, key, pauseMs = 150) {
    await page.keyboard.press(keyName(key));
    await sleep(pauseMs);
}

// Types a key once the program waits for one (a blocking read, or a polling loop that found
// none) since the key before: a key typed earlier could be emptied out of the buffer before
// the screen reads it.
const keyWaitsAtLastKey = new WeakMap();
export async function untilAsked(page) {
    try {
        await page.waitForFunction(n => Module.lab.keyWaits > n, { timeout: 20000, polling: 20 }, keyWaitsAtLastKey.get(page) ?? -1);
    } catch (error) {
        await debugDump(page);
        throw error;
    }
}

export async function pressWhenAsked(page, key) {
    await untilAsked(page);
    keyWaitsAtLastKey.set(page, await page.evaluate(() => Module.lab.keyWaits));
    await page.keyboard.press(keyName(key));
}

export async function typeWhenAsked(page, text) {
    for (const character of text) await pressWhenAsked(page, character);
}

export async function pressAllWhenAsked(page, keys) {
    for (const key of keys) await pressWhenAsked(page, key);
}

// From the opening screens to the main menu. Their melodies take keys between notes, so these
// keys go by the clock.
export async function toMainMenu(page) {
    await listenToTexts(page);
    for (let i = 0; i < 40 && !(await textSeen(page, MAIN_MENU)); ++i) await press(page, "Enter", 400);
    assert.ok(await textSeen(page, MAIN_MENU), "the main menu came up");
    await untilAsked(page);
}

// From the main menu with the highlight on Experiment: the circuit kind, the frequency, the
// measured plot kept; back at the main menu.
export async function measure(page) {
    await pressWhenAsked(page, "Enter");
    await pressWhenAsked(page, "Enter");
    await waitForText(page, "Выбоp частоты генеpатоpа");
    await pressWhenAsked(page, "Enter");
    await waitForText(page, "<ENTER> - запомнить данные,      <ESC> - игноpиpовать данные");
    await forgetTexts(page);
    await pressWhenAsked(page, "Enter");
    await waitForText(page, MAIN_MENU);
}

// From the main menu after measure: Processing on "automatic", its help, the fitted results,
// recorded without a question (the run's first result); the highlight stays on Processing, and
// the program's notices about its files may follow.
export async function processAndRecord(page) {
    // Forgotten before the keys: screens without an animation are drawn at once, so the notices
    // after the recording may come before the test looks.
    await forgetTexts(page);
    await pressAllWhenAsked(page, ["ArrowDown", "Enter", "Enter", "Enter", "Enter"]);
    await waitForText(page, "Обpаботка pезультатов");
    await pressWhenAsked(page, "Space");
}

// One request on the folder's store of the browser's storage, in the page: its result, or
// orElse when there is no store, or when storage being cleared closes the connection under us
// (nothing stored yet).
function onStore(page, folderPath, request, argument, orElse) {
    return page.evaluate((folderPath, requestText, argument, orElse) => new Promise((resolve, reject) => {
        const ask = new Function("store", "argument", "return " + requestText)();
        const open = indexedDB.open(folderPath);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
            const db = open.result;
            if (!db.objectStoreNames.contains("FILE_DATA")) { db.close(); resolve(orElse); return; }
            let asked;
            try {
                asked = ask(db.transaction("FILE_DATA").objectStore("FILE_DATA"), argument);
            } catch (error) {
                if (error.name !== "AbortError" && error.name !== "InvalidStateError") throw error;
                resolve(orElse);
                return;
            }
            asked.request.onsuccess = () => { db.close(); resolve(asked.result(asked.request.result)); };
            asked.request.onerror = () => reject(asked.request.error);
        };
    }), folderPath, request.toString(), argument, orElse);
}

// Names of the program's folder as the browser's storage holds them.
export async function storedFiles(page) {
    return onStore(page, LAB_FOLDER, (store) => ({ request: store.getAllKeys(), result: keys => keys.map(String) }), null, []);
}

// The text of a file of the program's folder as the browser's storage holds it (null: none).
export async function storedText(page, name) {
    return onStore(page, LAB_FOLDER, (store, path) => ({
        request: store.get(path),
        result: entry => (entry ? new TextDecoder().decode(entry.contents) : null),
    }), LAB_FOLDER + "/" + name, null);
}

// The records of a results file's text.
export const recordsOf = text => (text ?? "").split("\r\n").filter(line => line.startsWith("\t")).length;

export async function waitForStored(page, name) {
    const path = LAB_FOLDER + "/" + name;
    for (let i = 0; i < 50; ++i) {
        if ((await storedFiles(page)).includes(path)) return;
        await sleep(100);
    }
    await debugDump(page);
    assert.fail(`${path} never reached the browser's storage`);
}

// The names of the program's folder as the tab sees it.
export async function folderNames(page) {
    return page.evaluate(folderPath => Module.FS.readdir(folderPath).filter(name => name !== "." && name !== ".."), LAB_FOLDER);
}
