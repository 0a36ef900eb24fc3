// The page around the program in the system's chromium: the picture fills the window with sharp
// pixels, the keyboard comes back to the program after the controls, the help says the keys, the
// key pad drives the program by touch, and a slow line shows the loading line until the first
// frame. Usage:
//   node page_ui_test.mjs <folder of the built page>
// The figures it prints (picture heights, first frame on a slow line) are measurements.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { MAIN_MENU, chromiumOnly, servedPage, openLab, pressWhenAsked, sleep, toMainMenu, untilAsked, waitForText } from "./page_driver.mjs";

const folder = process.argv[2];
if (!folder) throw new Error("usage: node page_ui_test.mjs <folder of the built page>");

const { site, browser } = await servedPage(folder, "ui");

const box = (page, selector) => page.$eval(selector, element => {
    const r = element.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
});
const keysToProgram = page => page.evaluate(() => Module.lab.keysToProgram);

// Framebuffer pixels that differ on the screen from the canvas's own at the centres of a grid
// of them: none where the picture is scaled by nearest neighbours.
async function blurredPixels(page) {
    const rect = await box(page, "#canvas");
    for (let attempt = 0; attempt < 5; ++attempt) {
        const before = await page.evaluate(() => Array.from(canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data.filter((_, i) => i % 4 === 0)).join(","));
        const shot = await page.screenshot({ encoding: "base64", clip: { x: rect.left, y: rect.top, width: rect.width, height: rect.height } });
        const result = await page.evaluate(async (shot, before) => {
            const now = Array.from(canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data.filter((_, i) => i % 4 === 0)).join(",");
            if (now !== before) return null;  // the picture changed meanwhile
            const image = new Image();
            image.src = "data:image/png;base64," + shot;
            await image.decode();
            const copy = new OffscreenCanvas(image.width, image.height).getContext("2d");
            copy.drawImage(image, 0, 0);
            const seen = copy.getImageData(0, 0, image.width, image.height).data;
            const own = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
            let differ = 0, compared = 0;
            for (let y = 1; y < canvas.height; y += 7) {
                for (let x = 1; x < canvas.width; x += 5) {
                    const sx = Math.floor(((x + 0.5) * image.width) / canvas.width);
                    const sy = Math.floor(((y + 0.5) * image.height) / canvas.height);
                    const a = (y * canvas.width + x) * 4, b = (sy * image.width + sx) * 4;
                    ++compared;
                    if (own[a] !== seen[b] || own[a + 1] !== seen[b + 1] || own[a + 2] !== seen[b + 2]) ++differ;
                }
            }
            return { differ, compared };
        }, shot, before);
        if (result) return result;
        await sleep(200);
    }
    throw new Error("the picture never held still");
}

test("the picture fills the window with sharp pixels, the controls beside or over it", async () => {
    const page = await openLab(browser, site.url);
    await toMainMenu(page);
    for (const [width, height, least] of [[1920, 1010, 0.9], [1366, 768, 0.9], [1024, 768, 0.9], [1280, 1024, 0.9]]) {
        await page.setViewport({ width, height });
        await sleep(300);
        const picture = await box(page, "#canvas");
        const bar = await box(page, "#side");
        console.log(`${width}×${height}: picture ${picture.width}×${picture.height}, layout ${await page.$eval("#app", e => e.className)}`);
        assert.ok(picture.height >= least * height, `${width}×${height}: the picture is ${picture.height} high`);
        assert.ok(Math.abs(picture.width / picture.height - 4 / 3) < 0.01, "4:3");
        // The controls never take the picture's height: beside it, or folded over its corner.
        const overlap = Math.max(0, Math.min(picture.right, bar.right) - Math.max(picture.left, bar.left)) *
                        Math.max(0, Math.min(picture.bottom, bar.bottom) - Math.max(picture.top, bar.top));
        assert.ok(overlap <= 60 * 40, `${width}×${height}: the controls cover ${overlap} px² of the picture`);
        // The folded controls' one button is over a corner: sampled without it.
        await page.$eval("#side", e => { e.style.visibility = "hidden"; });
        const { differ, compared } = await blurredPixels(page);
        await page.$eval("#side", e => { e.style.visibility = ""; });
        assert.equal(differ, 0, `${width}×${height}: ${differ} of ${compared} sampled pixels differ from the framebuffer's`);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
});

test("the keyboard comes back after the controls; the help opens, says the keys and closes", async () => {
    const page = await openLab(browser, site.url);
    await page.setViewport({ width: 1366, height: 768 });
    await toMainMenu(page);
    const label = await page.$eval("#canvas", e => e.getAttribute("aria-label"));
    assert.match(label, /^Изучение явления резонанса: /, "the canvas names the program and its screen");

    // A click on the file list, then a key: the program has it. The list gives the keys back
    // from a zero-delay timer; one of the test's own, queued after it, has run once it has.
    await page.click("#files-panel");
    await page.evaluate(() => new Promise(resolve => setTimeout(resolve, 0)));
    let before = await keysToProgram(page);
    await pressWhenAsked(page, "ArrowDown");
    await page.waitForFunction(n => Module.lab.keysToProgram > n, { timeout: 3000 }, before);
    assert.equal(await page.$eval("#keys-hint", e => e.hidden), true, "no hint while the program has the keys");

    // Shift+Tab leads to the buttons, and the hint says the keys are elsewhere; Esc gives them back.
    await page.keyboard.down("Shift");
    await page.keyboard.press("Tab");
    await page.keyboard.up("Shift");
    assert.equal(await page.$eval("#keys-hint", e => e.hidden), false, "the hint shows once a button has the keys");
    assert.equal(await page.evaluate(() => document.activeElement.id), "language", "Shift+Tab leads to the first control");
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.id), "help-open", "Tab goes through the buttons");
    await page.keyboard.press("Escape");
    assert.equal(await page.$eval("#keys-hint", e => e.hidden), true);
    before = await keysToProgram(page);
    await pressWhenAsked(page, "ArrowUp");
    await page.waitForFunction(n => Module.lab.keysToProgram > n, { timeout: 3000 }, before);

    // Alt pressed and released alone keeps its default (Firefox's menu bar, which would take the
    // next key) from the page, and the next key is the program's.
    await page.evaluate(() => {
        window.altKeyups = [];
        window.addEventListener("keyup", event => { if (event.key === "Alt") window.altKeyups.push(event.defaultPrevented); });
    });
    await page.keyboard.down("Alt");
    await page.keyboard.up("Alt");
    assert.deepEqual(await page.evaluate(() => window.altKeyups), [true], "Alt's release kept from the browser");
    before = await keysToProgram(page);
    await pressWhenAsked(page, "ArrowDown");
    await page.waitForFunction(n => Module.lab.keysToProgram > n, { timeout: 3000 }, before);

    // Every control has a name for screen readers.
    const unnamed = await page.$$eval("#side button, #side select, #side input", elements => elements.filter(e =>
        !(e.getAttribute("aria-label") || e.textContent.trim() || (e.id && document.querySelector(`label[for="${e.id}"]`)))).map(e => e.outerHTML));
    assert.deepEqual(unnamed, []);

    // F9 opens the help; it says the keys of each stage and how to get a result back.
    await page.keyboard.press("F9");
    assert.equal(await page.$eval("#help", e => e.open), true, "F9 opened the help");
    const text = await page.$eval("#help", e => e.innerText);
    for (const words of ["Главное меню", "Эксперимент", "Обработка", "Анализ", "Симуляция", "F2", "F10", "F11", "F12",
                         "autosave.dat", "autosave-previous.dat", "autosave-2.dat", "Hет данных !!!", "Скачать", "Загрузить"])
        assert.ok(text.includes(words), `the help says "${words}"`);
    before = await keysToProgram(page);
    await page.keyboard.press("ArrowDown");
    assert.equal(await keysToProgram(page), before, "keys stay with the open help");
    await page.keyboard.press("Escape");
    assert.equal(await page.$eval("#help", e => e.open), false, "Esc closed the help");
    await pressWhenAsked(page, "ArrowDown");
    await page.waitForFunction(n => Module.lab.keysToProgram > n, { timeout: 3000 }, before);
    // The button opens it too, and its close button gives the keys back.
    await page.click("#help-open");
    assert.equal(await page.$eval("#help", e => e.open), true);
    await page.click("#help-close");
    await page.waitForFunction(() => document.activeElement.id === "canvas", { timeout: 2000 });
    assert.deepEqual(page.errors, []);
    await page.close();
});

// Downloads of the page, caught before the browser saves them: the file's name and text.
async function catchDownloads(page) {
    await page.evaluate(() => {
        window.downloads = [];
        document.addEventListener("click", event => {
            const link = event.target.closest && event.target.closest("a[download]");
            if (!link) return;
            event.preventDefault();
            fetch(link.href).then(r => r.text()).then(text => window.downloads.push({ name: link.download, text }));
        }, true);
    });
}

test("the file clicked is the file picked and downloaded, and the list follows the folder", async () => {
    const page = await openLab(browser, site.url);
    await page.setViewport({ width: 1366, height: 768 });
    await toMainMenu(page);
    await catchDownloads(page);
    // The program's folder gains three files, as when the program writes them: the list shows
    // them without a click.
    // A history file in its folder is listed with the folder's name and downloaded under its own.
    const names = ["a1.dat", "b2.dat", "c3.dat", "history.dat/0104-153012.dat"];
    await page.evaluate(names => {
        Module.FS.mkdir("/lab/history.dat");
        for (const name of names) Module.FS.writeFile("/lab/" + name, "file " + name + "\r\n");
    }, names);
    await page.waitForFunction(n => document.querySelectorAll("#files input").length === n, { timeout: 3000 }, names.length);
    for (const name of [names[1], names[3], names[2], names[0]]) {
        await page.click(`#files input[value="${name}"]`);
        assert.equal(await page.evaluate(() => window.labPage.chosenFile()), name, `clicking ${name} picks it`);
        await page.waitForFunction(() => document.activeElement.id === "canvas", { timeout: 2000 });
        const before = await page.evaluate(() => window.downloads.length);
        await page.click("#download");
        await page.waitForFunction(n => window.downloads.length > n, { timeout: 3000 }, before);
        assert.deepEqual(await page.evaluate(() => window.downloads.at(-1)),
                         { name: name.split("/").pop(), text: `file ${name}\r\n` });
    }
    // A file removed goes from the list, the file picked stays picked.
    await page.evaluate(() => Module.FS.unlink("/lab/b2.dat"));
    await page.waitForFunction(() => !document.querySelector('#files input[value="b2.dat"]'), { timeout: 3000 });
    assert.equal(await page.evaluate(() => window.labPage.chosenFile()), "a1.dat");
    assert.deepEqual(page.errors, []);
    await page.close();
});

test("a file chooser closed without a file gives the keys back", { skip: chromiumOnly("answering a file chooser") }, async () => {
    const page = await openLab(browser, site.url);
    await page.setViewport({ width: 1366, height: 768 });
    await toMainMenu(page);
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#upload")]);
    await chooser.cancel();
    await page.waitForFunction(() => document.activeElement.id === "canvas", { timeout: 3000 });
    const before = await keysToProgram(page);
    await pressWhenAsked(page, "ArrowDown");
    await page.waitForFunction(n => Module.lab.keysToProgram > n, { timeout: 3000 }, before);
    assert.deepEqual(page.errors, []);
    await page.close();
});

// The violations axe-core finds on the page as it is (rule, the elements' selectors).
const AXE_SOURCE = createRequire(import.meta.url).resolve("axe-core/axe.min.js");
async function accessibilityViolations(page) {
    if (!(await page.evaluate(() => typeof window.axe !== "undefined"))) await page.addScriptTag({ path: AXE_SOURCE });
    return page.evaluate(async () => {
        const result = await window.axe.run(document, { resultTypes: ["violations"] });
        return result.violations.map(v => `${v.id} (${v.impact}): ${v.nodes.map(n => n.target.join(" ")).join(", ")}`);
    });
}

test("axe-core finds no violation on the desktop, the folded and the key pad's layouts", async () => {
    const page = await openLab(browser, site.url);
    await toMainMenu(page);
    await page.evaluate(() => { for (const name of ["autosave.dat", "week1.dat"]) Module.FS.writeFile("/lab/" + name, "x"); });
    // The list as the program's writes leave it (the folder also holds the earlier tests' files).
    await page.waitForFunction(() => ["autosave.dat", "week1.dat"].every(name => document.querySelector(`#files input[value="${name}"]`)),
                               { timeout: 3000 });
    const layouts = [
        ["desktop", 1366, 768, async () => {}],
        ["desktop, the language list open", 1366, 768, async () => page.click("#language")],
        ["folded, open", 1024, 768, async () => page.click("#menu")],
        ["pad", 1024, 768, async () => page.evaluate(() => window.labPage.showPad(true))],
        ["help", 1366, 768, async () => page.keyboard.press("F9")],
    ];
    for (const [name, width, height, arrange] of layouts) {
        await page.setViewport({ width, height });
        await sleep(200);
        await arrange();
        await sleep(200);
        assert.deepEqual(await accessibilityViolations(page), [], name);
        await page.keyboard.press("Escape");
    }
    assert.deepEqual(page.errors, []);
    await page.close();
});

async function tap(page, selector) {
    const r = await box(page, selector);
    await page.touchscreen.tap(r.left + r.width / 2, r.top + r.height / 2);
}

test("on a touch screen the key pad fits beside the picture and drives the program", { skip: chromiumOnly("touch emulation") }, async () => {
    const page = await browser.newPage();
    page.errors = [];
    page.on("pageerror", error => page.errors.push(error.message));
    await page.setViewport({ width: 1024, height: 768, hasTouch: true, isMobile: true });
    await page.goto(site.url);
    await page.waitForFunction(() => window.Module && Module.lab && Module.lab.firstColouredMs > 0, { timeout: 15000 });
    assert.equal(await page.$eval("#pad", e => e.hidden), false, "the pad shows on a touch screen");
    for (const [width, height] of [[1024, 768], [740, 360], [844, 390]]) {
        await page.setViewport({ width, height, hasTouch: true, isMobile: true });
        await sleep(300);
        const picture = await box(page, "#canvas");
        const padBox = await box(page, "#pad");
        const key = await box(page, "#pad button");
        console.log(`touch ${width}×${height}: picture ${picture.width}×${picture.height}, pad ${padBox.width}×${padBox.height}`);
        assert.ok(padBox.right <= width && padBox.bottom <= height, `${width}×${height}: the pad is on the screen`);
        assert.ok(picture.right <= padBox.left || picture.bottom <= padBox.top, `${width}×${height}: the pad does not cover the picture`);
        assert.ok(key.width >= 44 && key.height >= 44, "keys for fingers");
    }
    await page.setViewport({ width: 1024, height: 768, hasTouch: true, isMobile: true });
    await sleep(300);
    await page.evaluate(() => {
        window.textsDrawn = [];
        Module.lab.onText = text => window.textsDrawn.push({ text, atMs: performance.now() });
    });
    // ENTER through the opening screens, by the clock as their melodies take keys between notes.
    for (let i = 0; i < 40 && !(await page.evaluate(t => window.textsDrawn.some(e => e.text === t), MAIN_MENU)); ++i) {
        await tap(page, '#pad [data-code="Enter"]');
        await sleep(400);
    }
    await untilAsked(page);
    // DOWN to Processing and ENTER: with no experiment it says so, and the notice is announced.
    const keyWaits = async () => page.evaluate(() => Module.lab.keyWaits);
    let waits = await keyWaits();
    await tap(page, '#pad [data-code="ArrowDown"]');
    await page.waitForFunction(n => Module.lab.keyWaits > n, { timeout: 5000 }, waits);
    waits = await keyWaits();
    await tap(page, '#pad [data-code="Enter"]');
    await waitForText(page, "Hет данных !!!");
    await page.waitForFunction(() => document.getElementById("announce").textContent === "Нет данных !!!", { timeout: 3000 });
    await sleep(300);
    await tap(page, '#pad [data-code="Space"]');
    // UP, ENTER: back on Experiment, which opens the circuit kind screen.
    await untilAsked(page);
    await tap(page, '#pad [data-code="ArrowUp"]');
    await sleep(300);
    await tap(page, '#pad [data-code="Enter"]');
    await page.waitForFunction(() => window.textsDrawn.some(e => /Выбоp|контуp|цепи/.test(e.text)), { timeout: 5000 });
    assert.deepEqual(page.errors, []);
    await page.close();
});

// Taps a control of the page's bar, through the fold's button when the bar is folded.
async function tapControl(page, selector) {
    if (await page.$eval("#app", e => e.classList.contains("fold") && !document.getElementById("bar").classList.contains("open")))
        await tap(page, "#menu");
    await tap(page, selector);
}

test("on a tablet a file is named with letters, the sound muted and every help opened", async () => {
    const page = await browser.newPage();
    page.errors = [];
    page.on("pageerror", error => page.errors.push(error.message));
    await page.setViewport({ width: 1024, height: 768, hasTouch: true, isMobile: true });
    await page.goto(site.url);
    await page.waitForFunction(() => window.Module && Module.lab && Module.lab.firstColouredMs > 0, { timeout: 15000 });
    await page.evaluate(() => {
        window.textsDrawn = [];
        Module.lab.onText = text => window.textsDrawn.push({ text, atMs: performance.now() });
        Module.FS.writeFile("/lab/lab.dat", "// results\r\n  1\r\n\t1\t1\t200.000000\t0.500000\t-30.000000\r\n");
    });
    // The file list is readable beside the pad: its label and whole names.
    await page.waitForFunction(() => document.querySelector('#files input[value="lab.dat"]'), { timeout: 3000 });
    if (await page.$eval("#app", e => e.classList.contains("fold"))) await tap(page, "#menu");
    const entry = await box(page, '#files label');
    assert.ok(entry.width >= 150 && entry.height >= 24, `a file's entry is ${entry.width}×${entry.height}`);
    assert.equal(await page.$eval("#files-label", e => e.getClientRects().length > 0), true, "the list's label shows");
    await tap(page, "#canvas");

    for (let i = 0; i < 40 && !(await page.evaluate(t => window.textsDrawn.some(e => e.text === t), MAIN_MENU)); ++i) {
        await tap(page, '#pad [data-code="Enter"]');
        await sleep(400);
    }
    // The pad's keys, each once the program waits for one.
    const padKeys = async codes => {
        for (const code of codes) {
            await untilAsked(page);
            const waits = await page.evaluate(() => Module.lab.keyWaits);
            await tap(page, `#pad [data-code="${code}"]`);
            await page.waitForFunction(n => Module.lab.keyWaits > n, { timeout: 5000 }, waits);
        }
    };
    // Analysis with no results, F2 there: the file loaded.
    await padKeys(["ArrowDown", "ArrowDown", "Enter"]);
    await waitForText(page, "Hет данных !!!");
    await padKeys(["F2"]);
    await waitForText(page, "Укажите имя файла для чтения");
    // Letters through the system's keyboard: a keyboard that sends keys, one that sends only text.
    await tap(page, "#pad-text");
    assert.equal(await page.evaluate(() => document.activeElement.id), "pad-text");
    await page.keyboard.type("lab");
    await page.evaluate(() => {
        const field = document.getElementById("pad-text");
        field.value = ".dat";
        field.dispatchEvent(new InputEvent("input", { inputType: "insertText", data: ".dat" }));
    });
    await padKeys(["Enter", "Enter"]);
    await waitForText(page, MAIN_MENU);
    // Analysis again (the highlight stayed on it): its F1 help from the pad, then F10 with a
    // new name of letters.
    await padKeys(["Enter"]);
    await waitForText(page, " Режим просмотра данных.         F1 - помощь, ESC - выход.");
    await padKeys(["F1"]);
    await waitForText(page, "СПИСОК  КОМАНД,");
    await padKeys(["Space", "F10"]);
    await waitForText(page, "Укажите имя файла для записи");
    await tap(page, "#pad-text");
    await page.keyboard.type("tablet.dat");
    await padKeys(["Enter", "Enter"]);
    await waitForText(page, "Данные записаны на файл!!!");
    const saved = await page.evaluate(() => new TextDecoder().decode(Module.FS.readFile("/lab/tablet.dat")));
    assert.match(saved, /\t1\t1\t200\.000000\t0\.500000\t-30\.000000/, "the file named on the pad holds the result");

    // Mute: the button shows its state, and F12 on the pad turns it back.
    await tapControl(page, "#mute");
    assert.equal(await page.$eval("#mute", e => e.getAttribute("aria-pressed")), "true");
    assert.equal(await page.evaluate(() => Module._web_audio_muted()), 1);
    await tap(page, '#pad [data-code="F12"]');
    assert.equal(await page.$eval("#mute", e => e.getAttribute("aria-pressed")), "false");
    assert.equal(await page.evaluate(() => Module._web_audio_muted()), 0);
    // The page's help, read from its top.
    await tapControl(page, "#help-open");
    assert.equal(await page.$eval("#help", e => e.open && e.scrollTop === 0), true, "the help opens at its top");
    await tap(page, "#help-close");
    assert.equal(await page.$eval("#help", e => e.open), false);
    assert.deepEqual(page.errors, []);
    await page.close();
});

test("a slow line shows the loading line with the bytes until the first frame", { skip: chromiumOnly("a throttled line") }, async () => {
    const page = await browser.newPage();
    const session = await page.createCDPSession();
    await session.send("Network.enable");
    await session.send("Network.setCacheDisabled", { cacheDisabled: true });
    // 400 kbit/s down, 100 kbit/s up, 50 ms round trip.
    await session.send("Network.emulateNetworkConditions", { offline: false, latency: 50, downloadThroughput: 400000 / 8, uploadThroughput: 100000 / 8 });
    await page.setViewport({ width: 1366, height: 768 });
    const navigation = page.goto(site.url);
    await page.waitForFunction(() => {
        const line = document.getElementById("loading-text");
        return line && !document.getElementById("loading").hidden && / из \d+ КБ/.test(line.textContent) && !/^Загрузка программы: 0 /.test(line.textContent);
    }, { timeout: 20000, polling: 50 });
    await navigation;
    await page.waitForFunction(() => window.Module && Module.lab && Module.lab.firstColouredMs > 0, { timeout: 60000 });
    const firstMs = await page.evaluate(() => Module.lab.firstColouredMs);
    console.log(`first coloured frame at 400 kbit/s: ${firstMs.toFixed(0)} ms`);
    assert.equal(await page.$eval("#loading", e => e.hidden), true, "the loading line went at the first frame");
    // The files came compressed and versioned.
    const entries = await page.evaluate(() => performance.getEntriesByType("resource").map(e => ({ name: e.name, sent: e.encodedBodySize, size: e.decodedBodySize })));
    const wasm = entries.find(e => e.name.includes("resonance.wasm"));
    assert.match(wasm.name, /resonance\.wasm\?v=[0-9a-f]{12}$/);
    assert.ok(wasm.sent < wasm.size / 2, `the .wasm came compressed (${wasm.sent} of ${wasm.size} bytes)`);
    await page.close();
});
