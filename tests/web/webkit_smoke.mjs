// A smoke run of the page in WebKit, the engine behind Safari: WebKitGTK's MiniBrowser driven
// by WebKitWebDriver (W3C WebDriver) on an X server of the test's own. The page loads, the
// greeting reaches the canvas, keys reach the main menu, an experiment is measured and recorded,
// a reload keeps the folder and F2 lists the autosave; Shift+Tab leads to the page's controls,
// the help opens at its top, and the mute button mutes (WebKit keeps F12 for itself). Usage:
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

test("the page in WebKit: greeting, keys, a record, a reload, F2 lists the autosave", async t => {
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
