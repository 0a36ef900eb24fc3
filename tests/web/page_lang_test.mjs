// The page's language menu in the system's chromium: it lists every catalogue of the build in its
// own language and is reached with the keys; the choice is remembered, the page and the program
// are then in that language, and the session goes along: a recorded result and an experiment
// kept but not yet processed are both there after the switch. Usage:
//   node page_lang_test.mjs <folder of the built page>
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import {
    LAB_FOLDER, forgetTexts, listenToTexts, measure, openLab, press, pressAllWhenAsked, pressWhenAsked, processAndRecord,
    servedPage, started, textSeen, untilAsked, waitForStored, waitForText,
} from "./page_driver.mjs";

const folder = process.argv[2];
if (!folder) throw new Error("usage: node page_lang_test.mjs <folder of the built page>");

const { site, browser } = await servedPage(folder, "lang");
const PO_FOLDER = join(dirname(fileURLToPath(import.meta.url)), "../../po");

async function untilMainMenu(page, caption) {
    await listenToTexts(page);
    for (let i = 0; i < 40 && !(await textSeen(page, caption)); ++i) await press(page, "Enter", 400);
    if (await textSeen(page, caption)) await untilAsked(page);
    return textSeen(page, caption);
}

// Shift+Tab to the menu, Enter, down the list to the language, Enter: the page starts again.
async function chooseWithKeys(page, code) {
    await page.keyboard.down("Shift");
    await page.keyboard.press("Tab");
    await page.keyboard.up("Shift");
    assert.equal(await page.evaluate(() => document.activeElement.id), "language", "Shift+Tab reaches the language menu first");
    await page.keyboard.press("Enter");
    for (let i = 0; i < 10 && (await page.evaluate(() => document.activeElement.dataset.language)) !== code; ++i)
        await page.keyboard.press("ArrowDown");
    await Promise.all([page.waitForNavigation(), page.keyboard.press("Enter")]);
    await started(page);
}

const autosaveRows = page => page.evaluate(path => {
    const text = new TextDecoder().decode(Module.FS.readFile(path));
    return text.split("\r\n").filter(line => line.startsWith("\t")).length;
}, LAB_FOLDER + "/autosave.dat");

test("the menu lists every catalogue; a switch keeps the results and the unprocessed experiment", async () => {
    const page = await openLab(browser, site.url);
    await page.setViewport({ width: 1366, height: 768 });  // the buttons beside the picture
    // Every catalogue of the sources (po/*.po), in the name its header gives, and marked with its
    // language.
    const catalogues = readdirSync(PO_FOLDER).filter(name => name.endsWith(".po")).map(name => {
        const header = readFileSync(join(PO_FOLDER, name), "utf8").match(/"X-Language-Name: ([^"\\]*)\\n"/);
        return [name.slice(0, -3), header ? header[1] : name.slice(0, -3)];
    });
    assert.ok(catalogues.some(([code]) => code === "en"), "the build has English");
    const listed = await page.$$eval("#language-list button", choices => choices.map(b => [b.lang, b.textContent]));
    assert.deepEqual(listed.slice().sort(), [["ru", "Русский"], ...catalogues].sort());
    assert.equal(await page.$eval("#language", e => e.textContent), "Русский");

    // One result recorded, a second experiment kept and not processed.
    assert.ok(await untilMainMenu(page, "Экспеpимент"));
    await measure(page);
    await processAndRecord(page);
    await waitForStored(page, "autosave.dat");
    await forgetTexts(page);
    for (let i = 0; i < 6 && !(await textSeen(page, "Экспеpимент")); ++i) await pressWhenAsked(page, "Space");
    await pressWhenAsked(page, "ArrowUp");
    await measure(page);

    await chooseWithKeys(page, "en");
    assert.equal(await page.evaluate(() => document.documentElement.lang), "en");
    assert.equal(await page.evaluate(() => Module.lab.sessionRestored), true, "the program took the session back");
    assert.equal(await page.$eval("#help-open", e => e.textContent), "Help (F9)");
    assert.equal(await page.$eval("#language", e => e.textContent), "English");
    const help = await page.$eval("#help", e => e.textContent);
    assert.ok(!/[\u0400-\u04ff]/.test(help), "no Russian left in the help");
    // Nothing Russian among the controls but the names of the languages.
    const controls = await page.$eval("#app", e => {
        const copy = e.cloneNode(true);
        copy.querySelector("#language-menu").remove();
        return copy.outerHTML;
    });
    assert.deepEqual(controls.match(/[^<>"]*[\u0400-\u04ff][^<>"]*/g), null);
    assert.ok(await untilMainMenu(page, "Experiment"), "the program speaks English");
    assert.match(await page.$eval("#canvas", e => e.getAttribute("aria-label")), /^Resonance in AC circuits: /);

    // Processing finds the experiment kept before the switch, and its result joins the first.
    await forgetTexts(page);
    await pressAllWhenAsked(page, ["ArrowDown", "Enter"]);
    await waitForText(page, "Experiment number 2");
    assert.ok(!(await textSeen(page, "No data !!!")), "the unprocessed experiment is there");
    await pressAllWhenAsked(page, ["Enter", "Enter", "Enter"]);
    await waitForText(page, "Processing of results");
    // The second result: HOME keeps it in the first one's chain.
    await pressWhenAsked(page, "Home");
    await page.waitForFunction(() => true);
    for (let i = 0; i < 50 && (await autosaveRows(page)) < 2; ++i) await new Promise(resolve => setTimeout(resolve, 100));
    assert.equal(await autosaveRows(page), 2, "the result recorded before the switch and the new one");

    // A new tab of the site keeps the language.
    const other = await openLab(browser, site.url);
    assert.equal(await other.evaluate(() => document.documentElement.lang), "en");
    assert.equal(await other.evaluate(() => Module.lab.sessionRestored), false, "a new tab starts its own session");
    await other.close();
    assert.deepEqual(page.errors, []);
    await page.close();
});
