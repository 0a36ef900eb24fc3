// A smoke run of the page in WebKit, the engine behind Safari: WebKitGTK's MiniBrowser driven
// by WebKitWebDriver (W3C WebDriver) on an X server and a sound server of the test's own. The
// page loads, the greeting reaches the canvas, keys reach the main menu, an experiment is
// measured and recorded; Shift+Tab leads to the page's controls, the help opens at its top, the
// mute button mutes (WebKit keeps F12 for itself); the file clicked is picked and downloaded; the
// pad opens the program's F1 help and names a file through its letters field; a reload keeps the
// folder and F2 lists the autosave; and the language menu switches to English with an
// unprocessed experiment kept. Usage:
//   node webkit_smoke.mjs <folder of the built page>
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { serve } from "./serve.mjs";
import { startSoundServer } from "./sound_server.mjs";

const folder = process.argv[2];
if (!folder) throw new Error("usage: node webkit_smoke.mjs <folder of the built page>");

const MINI_BROWSERS = ["/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser", "/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
                       "/usr/libexec/webkit2gtk-4.1/MiniBrowser"];
const MAIN_MENU = "Экспеpимент";
// The main menu's hint line with the highlight on an entry, and the table view's.
const EXPERIMENT_HINT = "Экспеpимент для изучения явления резонанса.   <ESC> - выход";
const ANALYSIS_HINT = "Анализ результатов всех экспеpиментов.    <ESC> - выход";
const TABLE_HINT = " Режим просмотра данных.         F1 - помощь, ESC - выход.";
// WebDriver's codes of the keys the run types.
const KEY = { Enter: "\uE007", Escape: "\uE00C", Tab: "\uE004", Shift: "\uE008", ArrowDown: "\uE015", ArrowUp: "\uE013",
              Space: " ", F2: "\uE032", F9: "\uE039" };

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

async function freePort() {
    const server = createServer();
    await new Promise(resolve => server.listen(0, "127.0.0.1", resolve));
    const { port } = server.address();
    await new Promise(resolve => server.close(resolve));
    return port;
}

// A process of the test's own, ended with the run.
function start(command, args, env = {}) {
    const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ["ignore", "ignore", "pipe"] });
    let errors = "";
    child.stderr.on("data", chunk => { errors = (errors + chunk).slice(-4000); });
    const exited = new Promise(resolve => child.once("exit", resolve));
    return { child, errors: () => errors, stop: async () => { if (child.exitCode === null) child.kill(); await exited; } };
}

// An X server on the first free display from :150 on (-displayfd says which).
async function startDisplay() {
    const server = spawn("Xvfb", ["-displayfd", "1", "-screen", "0", "1600x1200x24", "-nolisten", "tcp"], { stdio: ["ignore", "pipe", "ignore"] });
    const exited = new Promise(resolve => server.once("exit", resolve));
    const display = await new Promise((resolve, reject) => {
        let out = "";
        server.stdout.on("data", chunk => {
            out += chunk;
            if (out.includes("\n")) resolve(":" + out.trim());
        });
        server.once("exit", () => reject(new Error("Xvfb did not start (Debian package xvfb)")));
    });
    return { display, stop: async () => { server.kill(); await exited; } };
}

class WebDriver {
    constructor(base) { this.base = base; }
    async call(method, path, body) {
        const response = await fetch(this.base + path, {
            method, headers: { "content-type": "application/json" }, body: body === undefined ? undefined : JSON.stringify(body) });
        const answer = await response.json();
        if (answer.value && answer.value.error) throw new Error(`${method} ${path}: ${answer.value.error}: ${answer.value.message}`);
        return answer.value;
    }
    async open(binary) {
        const session = await this.call("POST", "/session", { capabilities: { alwaysMatch: {
            "webkitgtk:browserOptions": { binary, args: ["--automation"] } } } });
        this.session = `/session/${session.sessionId}`;
    }
    close() { return this.call("DELETE", this.session); }
    go(url) { return this.call("POST", this.session + "/url", { url }); }
    refresh() { return this.call("POST", this.session + "/refresh", {}); }
    run(script, ...args) { return this.call("POST", this.session + "/execute/sync", { script, args }); }
    async until(script, what, timeoutMs = 20000, ...args) {
        for (const end = Date.now() + timeoutMs; Date.now() < end; await sleep(50)) if (await this.run(script, ...args)) return;
        throw new Error(`${what}: not within ${timeoutMs} ms`);
    }
    // The keys, each pressed and released, with the modifiers held.
    keys(names, held = []) {
        const actions = [];
        for (const name of held) actions.push({ type: "keyDown", value: KEY[name] });
        for (const name of names) actions.push({ type: "keyDown", value: KEY[name] ?? name }, { type: "keyUp", value: KEY[name] ?? name });
        for (const name of held.slice().reverse()) actions.push({ type: "keyUp", value: KEY[name] });
        return this.call("POST", this.session + "/actions", { actions: [{ type: "key", id: "keys", actions }] });
    }
    async click(selector) {
        const element = await this.call("POST", this.session + "/element", { using: "css selector", value: selector });
        return this.call("POST", `${this.session}/element/${Object.values(element)[0]}/click`, {});
    }
}

const startedScript = "return !!(window.Module && Module.lab && Module.lab.firstColouredMs > 0);";
const listenScript = "window.textsDrawn = []; Module.lab.onText = text => window.textsDrawn.push(text); return true;";
const seenScript = "return window.textsDrawn.includes(arguments[0]);";

test("the page in WebKit: greeting, keys, a record, the controls, files, the pad, a reload and the language with its session", async t => {
    const binary = MINI_BROWSERS.find(existsSync);
    if (!binary) {
        t.skip("no MiniBrowser (Debian package libwebkit2gtk-4.1-0, with webkit2gtk-driver)");
        return;
    }
    const home = mkdtempSync(join(tmpdir(), "resonance-webkit-"));
    const site = await serve(folder);
    const x = await startDisplay();
    const sound = await startSoundServer(join(home, "sound"));
    const port = await freePort();
    const driverProcess = start("WebKitWebDriver", [`--port=${port}`], {
        DISPLAY: x.display, HOME: home, XDG_CACHE_HOME: join(home, "cache"), XDG_DATA_HOME: join(home, "data"), PULSE_SERVER: sound.server });
    const driver = new WebDriver(`http://127.0.0.1:${port}`);
    try {
        for (let i = 0; i < 100; ++i) {
            try { await driver.call("GET", "/status"); break; } catch { await sleep(50); }
        }
        await driver.open(binary);
        // Room for the controls beside the picture.
        await driver.call("POST", driver.session + "/window/rect", { x: 0, y: 0, width: 1500, height: 900 });
        await driver.go(site.url);
        await driver.until(startedScript, "the first coloured frame");
        await driver.run(listenScript);

        // The greeting's melodies take keys between notes: ENTER by the clock to the main menu.
        for (let i = 0; i < 40 && !(await driver.run(seenScript, MAIN_MENU)); ++i) {
            await driver.keys(["Enter"]);
            await sleep(400);
        }
        assert.ok(await driver.run(seenScript, MAIN_MENU), "the main menu came up");
        // Each key once the program waits for one.
        const asked = async names => {
            for (const name of names) {
                const waits = await driver.run("return Module.lab.keyWaits;");
                await driver.keys([name]);
                await driver.until("return Module.lab.keyWaits > arguments[0];", `the program waiting after ${name}`, 20000, waits);
            }
        };
        await sleep(500);
        // An experiment measured and kept, processed automatically and recorded.
        await asked(["Enter", "Enter", "Enter"]);
        await driver.until("return window.textsDrawn.includes('<ENTER> - запомнить данные,      <ESC> - игноpиpовать данные');", "the plot");
        await asked(["Enter", "ArrowDown", "Enter", "Enter", "Enter", "Enter"]);
        await driver.until("return Module.FS.readdir('/lab').includes('autosave.dat');", "the autosave");
        await sleep(1000);  // its write-back to the browser's storage

        // Shift+Tab leads to the page's first control (WebKit names the key Unidentified), and
        // the keys do not reach the program meanwhile.
        const keysBefore = await driver.run("return Module.lab.keysToProgram;");
        await driver.keys(["Tab"], ["Shift"]);
        assert.equal(await driver.run("return document.activeElement.id;"), "language");
        assert.equal(await driver.run("return Module.lab.keysToProgram;"), keysBefore, "Shift+Tab is not the program's");
        // The help opens at its top.
        await driver.keys(["F9"]);
        await driver.until("return document.getElementById('help').open;", "the help open");
        await sleep(300);
        assert.equal(await driver.run("return document.getElementById('help').scrollTop;"), 0, "the help is read from its top");
        await driver.keys(["Escape"]);
        // The mute button mutes, and shows it.
        await driver.click("#mute");
        assert.equal(await driver.run("return document.getElementById('mute').getAttribute('aria-pressed');"), "true");
        assert.equal(await driver.run("return Module._web_audio_muted();"), 1);

        // The file clicked in the list is the one picked and downloaded (the download caught
        // before the browser saves it).
        await driver.run(`for (const name of ["a1.dat", "b2.dat"]) Module.FS.writeFile("/lab/" + name, "file " + name);
            window.downloads = [];
            document.addEventListener("click", event => {
                const link = event.target.closest && event.target.closest("a[download]");
                if (!link) return;
                event.preventDefault();
                fetch(link.href).then(r => r.text()).then(text => window.downloads.push(link.download + ": " + text));
            }, true);
            return true;`);
        await driver.until("return !!document.querySelector('#files input[value=\"b2.dat\"]');", "the files listed");
        for (const name of ["b2.dat", "a1.dat"]) {
            await driver.click(`#files input[value="${name}"]`);
            assert.equal(await driver.run("return window.labPage.chosenFile();"), name);
            await driver.click("#download");
            await driver.until("return window.downloads.includes(arguments[0]);", `${name} downloaded`, 5000, `${name}: file ${name}`);
        }

        // As on a tablet: the pad's keys, its F1, and a file named through its letters field.
        await driver.click("#pad-toggle");
        const pad = async codes => {
            for (const code of codes) {
                const waits = await driver.run("return Module.lab.keyWaits;");
                await driver.click(`#pad [data-code="${code}"]`);
                await driver.until("return Module.lab.keyWaits > arguments[0];", `the program waiting after ${code}`, 20000, waits);
            }
        };
        await driver.run("window.textsDrawn = []; return true;");
        for (let i = 0; i < 6 && !(await driver.run(seenScript, ANALYSIS_HINT)); ++i) await pad(["ArrowDown"]);
        await pad(["Enter"]);
        await driver.until("return window.textsDrawn.includes(arguments[0]);", "the results table", 20000, TABLE_HINT);
        await pad(["F1"]);
        await driver.until("return window.textsDrawn.includes('СПИСОК  КОМАНД,');", "the analysis help");
        await pad(["Space", "F10"]);
        await driver.until("return window.textsDrawn.includes('Укажите имя файла для записи');", "the save dialog");
        await driver.click("#pad-text");
        await driver.keys([..."webkit.dat"]);
        await pad(["Enter", "Enter"]);
        await driver.until("return window.textsDrawn.includes('Данные записаны на файл!!!');", "the file saved");
        assert.match(await driver.run("return new TextDecoder().decode(Module.FS.readFile('/lab/webkit.dat'));"), /\t1\t1\t/);

        // A reload keeps the folder; Analysis with no results, F2: the dialog lists the autosave.
        await driver.refresh();
        await driver.until(startedScript, "the first coloured frame after the reload");
        await driver.run(listenScript);
        for (let i = 0; i < 40 && !(await driver.run(seenScript, MAIN_MENU)); ++i) {
            await driver.keys(["Enter"]);
            await sleep(400);
        }
        await sleep(500);
        await asked(["ArrowDown", "ArrowDown", "Enter"]);
        await driver.until("return window.textsDrawn.includes('Hет данных !!!');", "the notice of no data");
        await asked(["F2"]);
        await driver.until("return window.textsDrawn.includes('Укажите имя файла для чтения');", "the load dialog");
        await driver.until("return window.textsDrawn.some(text => text.trim() === 'autosave.dat');", "autosave.dat in the dialog");

        // An experiment kept and not processed; the language menu to English: the page starts
        // again in English with it, and Processing finds it.
        await asked(["Escape"]);
        await driver.run("window.textsDrawn = []; return true;");
        for (let i = 0; i < 6 && !(await driver.run(seenScript, EXPERIMENT_HINT)); ++i) await asked(["ArrowUp"]);
        await asked(["Enter", "Enter", "Enter"]);
        await driver.until("return window.textsDrawn.includes('<ENTER> - запомнить данные,      <ESC> - игноpиpовать данные');", "the plot");
        await asked(["Enter"]);
        await driver.click("#language");
        await driver.click('#language-list [data-language="en"]');
        await driver.until("return document.documentElement.lang === 'en' && " + startedScript.replace("return ", ""), "the page in English");
        assert.equal(await driver.run("return Module.lab.sessionRestored;"), true, "the session went along");
        await driver.run(listenScript);
        for (let i = 0; i < 40 && !(await driver.run(seenScript, "Experiment")); ++i) {
            await driver.keys(["Enter"]);
            await sleep(400);
        }
        await sleep(500);
        await asked(["ArrowDown", "Enter"]);
        await driver.until("return window.textsDrawn.includes('Experiment number 1');", "the experiment kept before the switch");
        // Figures of the run: how the speaker's sound went.
        console.log("WebKit's speaker: " + await driver.run(
            "return `audio ${Module.lab.audio && Module.lab.audio.state}, ${Module.lab.soundingBuffers} buffers sounding, ${Module.lab.underruns} underruns`;"));
    } finally {
        await driver.close().catch(() => {});
        await driverProcess.stop();
        await sound.stop();
        await x.stop();
        await site.close();
        rmSync(home, { recursive: true, force: true });
    }
});
