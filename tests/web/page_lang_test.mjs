// The page's language switch in the system's chromium: the choice is remembered, and after it the
// page's controls, its help and the program's screens are in that language; switched back, they
// are Russian again. Usage:
//   node page_lang_test.mjs <folder of the built page>
import { test } from "node:test";
import assert from "node:assert/strict";
import { listenToTexts, servedPage, openLab, press, started, textSeen } from "./page_driver.mjs";

const folder = process.argv[2];
if (!folder) throw new Error("usage: node page_lang_test.mjs <folder of the built page>");

const { site, browser } = await servedPage(folder, "lang");

async function untilMainMenu(page, caption) {
    await listenToTexts(page);
    for (let i = 0; i < 40 && !(await textSeen(page, caption)); ++i) await press(page, "Enter", 400);
    return textSeen(page, caption);
}

async function switchLanguage(page) {
    await page.setViewport({ width: 1366, height: 768 });  // the buttons beside the picture
    await Promise.all([page.waitForNavigation(), page.click("#language")]);
    await started(page);
}

test("the switch turns the page and the program to English and back, and is remembered", async () => {
    const page = await openLab(browser, site.url);
    assert.equal(await page.$eval("#language", e => e.textContent), "English");
    await switchLanguage(page);

    assert.equal(await page.evaluate(() => document.documentElement.lang), "en");
    assert.equal(await page.$eval("#help-open", e => e.textContent), "Help (F9)");
    // The switch names the next language of the build (Ukrainian, then Russian again).
    assert.notEqual(await page.$eval("#language", e => e.textContent), "English");
    const help = await page.$eval("#help", e => e.textContent);
    assert.ok(help.includes("Getting a lost result back") && help.includes("autosave-previous.dat"));
    // Nothing Russian among the controls but the switch's own name of its language.
    const controls = await page.$eval("#app", e => {
        const copy = e.cloneNode(true);
        copy.querySelector("#language").remove();
        return copy.outerHTML;
    });
    assert.deepEqual(controls.match(/[^<>"]*[\u0400-\u04ff][^<>"]*/g), null);
    assert.ok(!/[\u0400-\u04ff]/.test(help), "no Russian left in the help");
    assert.ok(await untilMainMenu(page, "Experiment"), "the program speaks English");
    assert.match(await page.$eval("#canvas", e => e.getAttribute("aria-label")), /^Resonance in AC circuits: /);

    // A new tab of the site keeps the language.
    const other = await openLab(browser, site.url);
    assert.equal(await other.evaluate(() => document.documentElement.lang), "en");
    await other.close();

    for (let i = 0; i < 5 && (await page.$eval("#language", e => e.textContent)) !== "English"; ++i) await switchLanguage(page);
    assert.equal(await page.$eval("#help-open", e => e.textContent), "Справка (F9)");
    assert.ok(await untilMainMenu(page, "Экспеpимент"), "the program speaks Russian again");
    assert.deepEqual(page.errors, []);
    await page.close();
});
