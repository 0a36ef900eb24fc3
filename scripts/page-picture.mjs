// A picture of the web page at its main menu in a language, for the README:
//   node scripts/page-picture.mjs WEB_FOLDER LANG OUT.png
// It drives the page as its tests do (tests/web/page_driver.mjs, with their puppeteer-core).
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launch, listenToTexts, openLab, press, textSeen, untilAsked } from "../tests/web/page_driver.mjs";
import { serve } from "../tests/web/serve.mjs";

const [folder, language, out] = process.argv.slice(2);
const MAIN_MENU = { ru: "Экспеpимент", en: "Experiment", uk: "Експеримент" }[language];

const profile = mkdtempSync(join(tmpdir(), "resonance-picture-"));
const site = await serve(folder);
const browser = await launch(profile);
try {
    // The language the page remembers, set before the page reads it.
    const first = await openLab(browser, site.url);
    await first.evaluate(code => localStorage.setItem("resonance-lang", code), language);
    await first.close();
    const page = await openLab(browser, site.url);
    // Wide enough for the page's buttons beside the picture.
    await page.setViewport({ width: 1280, height: 720 });
    await listenToTexts(page);
    for (let i = 0; i < 40 && !(await textSeen(page, MAIN_MENU)); ++i) await press(page, "Enter", 400);
    if (!(await textSeen(page, MAIN_MENU))) throw new Error(`no main menu ("${MAIN_MENU}") came up`);
    await untilAsked(page);
    await page.screenshot({ path: out });
} finally {
    await browser.close();
    await site.close();
    rmSync(profile, { recursive: true, force: true });
}
