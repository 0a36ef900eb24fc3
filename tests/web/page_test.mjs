// The whole page in the system's chromium, driven over its DevTools protocol: the page loads,
// the greeting reaches the canvas, keys reach the main menu, an experiment is measured and
// plotted with its tones, Processing records the result, Analysis saves it with F10, the file
// and the autosave reach the browser's storage, the program reads its autosave back with F2,
// and a reload keeps them all, readable. Usage:
//   node page_test.mjs <folder of the built page>
// The figures it prints (first coloured frame, the plot's time on screen) are measurements, not
// assertions.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { serve } from "./serve.mjs";
import {
    LAB_FOLDER, MAIN_MENU, forgetTexts, launch, listenToTexts, openLab, press, pressAllWhenAsked, pressWhenAsked,
    processAndRecord, sleep, started, textSeen, typeWhenAsked, untilAsked, waitForLabel, waitForStored, waitForText,
} from "./page_driver.mjs";

// Processing and Analysis: set to false to leave them out (the file then comes in through the
// page's upload button). With them, a result is recorded, saved in Analysis with F10 as
// RESULT_NAME, and found with the autosave in the browser's storage.
const WITH_PROCESSING_AND_ANALYSIS = true;
const RESULT_NAME = "web1.dat";

const folder = process.argv[2];
if (!folder) throw new Error("usage: node page_test.mjs <folder of the built page>");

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

const YELLOW = [0xff, 0xff, 0x55];
const AUTOSAVE = "autosave.dat";

test("the lab in the browser, from the greeting to a kept file", async () => {
    const profile = mkdtempSync(join(tmpdir(), "resonance-web-"));
    const site = await serve(folder);
    const browser = await launch(profile);
    try {
        const page = await openLab(browser, site.url);
        // The Simulation page carries no sound card: neither its control nor its code.
        assert.deepEqual(await page.evaluate(() => [document.getElementById("card").hidden, typeof Module.labCard]), [true, "undefined"]);

        // The greeting: the program's first screen, its large yellow letters on the canvas.
        const firstColouredMs = await page.evaluate(() => Module.lab.firstColouredMs);
        console.log(`first coloured frame ${firstColouredMs.toFixed(0)} ms after the page began to load`);
        // Drawn at once and then shown while its melody plays: a few presents at most.
        let yellow = 0;
        for (let i = 0; i < 50 && yellow <= 500; ++i) {
            await sleep(100);
            yellow = await countColour(page, YELLOW);
        }
        assert.ok(yellow > 500, "the greeting's yellow letters are on the canvas");
        await listenToTexts(page);

        // The opening screens give way to ENTER, one screen a key; their melodies take keys
        // between notes, so these keys go by the clock.
        for (let i = 0; i < 40 && !(await textSeen(page, MAIN_MENU)); ++i) await press(page, "Enter", 400);
        assert.ok(await textSeen(page, MAIN_MENU), "the main menu came up");
        await untilAsked(page);
        // The canvas is named after each screen's heading, whatever is redrawn under it or
        // shown over it (the circuit kind's panel over the main menu).
        const mainMenuTitle = "Изучение явления резонанса в цепях переменного тока";
        await waitForLabel(page, mainMenuTitle);
        await pressAllWhenAsked(page, ["ArrowDown", "ArrowUp"]);

        // An experiment: its menu entry, the circuit kind, the frequency, then the measured plot.
        await pressWhenAsked(page, "Enter");
        await waitForText(page, "Последовательный контуp");
        await waitForLabel(page, mainMenuTitle);
        await pressWhenAsked(page, "Enter");
        await waitForText(page, "Выбоp частоты генеpатоpа");
        // While a sound card drives the circuit from the left output, the speaker's tones (the
        // frequency's, here) keep to the right.
        await page.waitForFunction(() => Module.lab.audioNode, { timeout: 5000 });
        await page.evaluate(() => {
            Module.lab.speakerOffLeft(true);
            const audio = Module.lab.audio;
            const tap = audio.createScriptProcessor(4096, 2, 2);
            const silent = audio.createGain();
            silent.gain.value = 0;
            window.speakerHeard = [0, 0];
            tap.onaudioprocess = event => {
                for (let c = 0; c < 2; ++c) for (const x of event.inputBuffer.getChannelData(c)) window.speakerHeard[c] += Math.abs(x);
            };
            Module.lab.rightOnly.connect(tap);
            tap.connect(silent);
            silent.connect(audio.destination);
        });
        await pressAllWhenAsked(page, ["ArrowRight", "ArrowLeft"]);
        await page.waitForFunction(() => window.speakerHeard[1] > 1, { timeout: 5000 });
        assert.equal(await page.evaluate(() => window.speakerHeard[0]), 0, "no tone on the left");
        await page.evaluate(() => Module.lab.speakerOffLeft(false));
        await waitForLabel(page, "Выбор частоты генератора");
        await pressWhenAsked(page, "Enter");
        const plotStartMs = await waitForText(page, "Результат измеpения");
        await waitForLabel(page, "Результат измерения");
        const plotEndMs = await waitForText(page, "<ENTER> - запомнить данные,      <ESC> - игноpиpовать данные");
        assert.ok(await textSeen(page, "Экспеpимент номеp 1"), "the plot is of experiment 1");
        console.log(`the plot took ${(plotEndMs - plotStartMs).toFixed(0)} ms on screen`);
        // The first key started the sound; the plot's tones went through it.
        assert.ok(await page.evaluate(() => Module.lab.audio !== null && Module.lab.soundingBuffers > 0), "the plot was heard");
        await forgetTexts(page);
        await pressWhenAsked(page, "Enter");
        await waitForText(page, MAIN_MENU);

        let kept = "uploaded.dat";
        if (WITH_PROCESSING_AND_ANALYSIS) {
            kept = RESULT_NAME;
            await processAndRecord(page);
            await waitForStored(page, AUTOSAVE);
            // Analysis: the table, F10, the name, and the notices after it.
            await pressWhenAsked(page, "ArrowDown");
            await pressWhenAsked(page, "Enter");
            await waitForLabel(page, "Анализ результатов");
            await pressWhenAsked(page, "F10");
            await typeWhenAsked(page, RESULT_NAME);
            await pressAllWhenAsked(page, ["Enter", "Enter"]);
            await waitForText(page, "Данные записаны на файл!!!");
            // The page's file list shows the file saved and the autosave, with no click.
            await page.waitForFunction(names => names.every(name => document.querySelector(`#files input[value="${name}"]`)),
                                       { timeout: 3000 }, [RESULT_NAME, AUTOSAVE]);
            await pressAllWhenAsked(page, ["Space", "Space"]);
            // The program reads its own autosave back: F2, the name typed and chosen load it, and the
            // analysis ends at the main menu; a file it could not open would bring the
            // dialog back with its reason.
            await pressWhenAsked(page, "F2");
            await waitForText(page, "Укажите имя файла для чтения");
            await typeWhenAsked(page, AUTOSAVE);
            await pressWhenAsked(page, "Enter");
            await forgetTexts(page);
            await pressWhenAsked(page, "Enter");
            await waitForText(page, MAIN_MENU);
            assert.ok(!(await textSeen(page, "Укажите имя файла для чтения")), "the autosave was loaded");
        } else {
            // A results file comes in through the page's upload button.
            const upload = join(profile, kept);
            writeFileSync(upload, "// results\r\n  1\r\n\t1\t1\t1000.000000\t0.500000\t10.000000\r\n");
            await (await page.$("#upload-file")).uploadFile(upload);
        }
        await waitForStored(page, kept);

        // A reload starts the program anew with the folder as the browser kept it: every file
        // there, readable by the program and by the download button.
        await page.reload();
        await started(page);
        await page.waitForFunction((folderPath, name) => {
            try { return Module.FS.readdir(folderPath).includes(name); } catch { return false; }
        }, { timeout: 5000 }, LAB_FOLDER, kept);
        const listed = await page.$$eval("#files input", entries => entries.map(entry => entry.value));
        assert.ok(listed.includes(kept), "the download list offers the kept file");
        if (WITH_PROCESSING_AND_ANALYSIS) assert.ok(listed.includes(AUTOSAVE), "the autosave is kept too");
        // The files of the folder and of its folders (the autosave's history.dat).
        const unreadable = await page.evaluate(function unreadableIn(folderPath) {
            return Module.FS.readdir(folderPath).flatMap(name => {
                if (name === "." || name === "..") return [];
                const path = folderPath + "/" + name;
                if (Module.FS.isDir(Module.FS.stat(path).mode)) return unreadableIn(path);
                try { Module.FS.readFile(path); } catch { return [path]; }
                return (Module.FS.stat(path).mode & 0o600) !== 0o600 ? [path] : [];
            });
        }, LAB_FOLDER);
        assert.deepEqual(unreadable, [], "every file is readable and writable by the program");
        assert.deepEqual(page.errors, [], "no errors on the page");
    } finally {
        await browser.close();
        await site.close();
        rmSync(profile, { recursive: true, force: true });
    }
});
