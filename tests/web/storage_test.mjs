// The page's folder in the browser's storage: two tabs share it, each with its own autosave and
// neither removing what the other saved, also when they open at once on a page that is no secure
// context (no Web Locks); a full storage, one cleared with the tab open, one cleared while
// another tab was frozen and one that does not answer are told, the program goes on, and what
// was not kept is kept once the storage takes it again. Usage:
//   node storage_test.mjs <folder of the built page>
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { serve } from "./serve.mjs";
import {
    IN_CHROMIUM, LAB_FOLDER, MAIN_MENU, chromiumOnly, folderNames, forgetTexts, launch, measure, openLab, pressWhenAsked,
    processAndRecord, recordsOf, sleep, started, storedFiles, storedText, textSeen, toMainMenu, waitForStored, waitForText,
} from "./page_driver.mjs";

const folder = process.argv[2];
if (!folder) throw new Error("usage: node storage_test.mjs <folder of the built page>");

const TITLE = "Изучение явления резонанса";
const RESULTS = "// results\r\n  1\r\n\t1\t1\t1000.000000\t0.500000\t10.000000\r\n";

async function withBrowser(body, options = {}) {
    const profile = mkdtempSync(join(tmpdir(), "resonance-web-"));
    const site = await serve(folder);
    const browser = await launch(profile, options);
    try {
        const url = options.insecureHost ? site.url.replace("127.0.0.1", options.insecureHost) : site.url;
        await body(browser, url, profile);
    } finally {
        await browser.close();
        await site.close();
        rmSync(profile, { recursive: true, force: true });
    }
}

// A results file through the page's upload button; the status line it ends with.
async function upload(page, profile, name) {
    const file = join(profile, name);
    writeFileSync(file, RESULTS);
    await page.bringToFront();
    await page.evaluate(() => { document.getElementById("status").textContent = ""; });
    await (await page.$("#upload-file")).uploadFile(file);
    await page.waitForFunction(() => /^Файл /.test(document.getElementById("status").textContent), { timeout: 10000 });
    return page.$eval("#status", status => status.textContent);
}

// Keys until the main menu is drawn again: the notices after a recording take one each.
async function backToMainMenu(page) {
    await forgetTexts(page);
    for (let i = 0; i < 6 && !(await textSeen(page, MAIN_MENU)); ++i) await pressWhenAsked(page, "Space");
    await waitForText(page, MAIN_MENU);
}

async function listedAfterReload(page, names) {
    await page.reload();
    await started(page);
    await page.waitForFunction((folderPath, wanted) => {
        const present = Module.FS.readdir(folderPath);
        return wanted.every(name => present.includes(name));
    }, { timeout: 5000 }, LAB_FOLDER, names).catch(() => {});
    return folderNames(page);
}

test("two tabs: the second autosaves to a file of its own, and the files of both survive a reload", async () => {
    await withBrowser(async (browser, url, profile) => {
        const first = await openLab(browser, url);
        await toMainMenu(first);
        const second = await openLab(browser, url);
        await toMainMenu(second);

        // The first holds the folder's lock for autosave.dat; the second found it taken.
        const held = await first.evaluate(async () => (await navigator.locks.query()).held.map(lock => lock.name).sort());
        assert.deepEqual(held, ["resonance:/lab/.autosave-2.lock", "resonance:/lab/.autosave.lock"]);
        assert.equal(await first.title(), TITLE);
        assert.equal(await second.title(), `${TITLE} — autosave-2.dat`);

        // The first saves a file while the second runs; the second sees it, then records.
        assert.equal(await upload(first, profile, "a.dat"), "Файл a.dat загружен.");
        await second.waitForFunction(folderPath => Module.FS.readdir(folderPath).includes("a.dat"), { timeout: 5000 }, LAB_FOLDER);
        // Each tab in front while it is used, as a student would have it.
        await second.bringToFront();
        await measure(second);
        await processAndRecord(second);
        await waitForStored(second, "autosave-2.dat");
        await first.bringToFront();
        await measure(first);
        await processAndRecord(first);
        await waitForStored(first, "autosave.dat");

        const stored = await storedFiles(first);
        for (const name of ["a.dat", "autosave.dat", "autosave-2.dat"]) assert.ok(stored.includes(`${LAB_FOLDER}/${name}`), `${name} stored`);
        await second.close();
        const listed = await listedAfterReload(first, ["a.dat", "autosave.dat", "autosave-2.dat"]);
        for (const name of ["a.dat", "autosave.dat", "autosave-2.dat"]) assert.ok(listed.includes(name), `${name} after the reload`);
        assert.deepEqual(first.errors, [], "no errors on the page");
    });
});

test("a full storage is told, the program goes on, and the files are kept once there is room", async () => {
    await withBrowser(async (browser, url, profile) => {
        const page = await openLab(browser, url);
        await toMainMenu(page);
        await measure(page);
        // The browser's quota, lowered by the developer tools, is not always enforced under a
        // connection that has written already: a full storage is what IndexedDB then says.
        await page.evaluate(() => {
            window.realPut = IDBObjectStore.prototype.put;
            IDBObjectStore.prototype.put = function () { throw new DOMException("The quota has been exceeded.", "QuotaExceededError"); };
        });

        assert.equal(await upload(page, profile, "b.dat"), "Файл b.dat не сохранён: хранилище браузера заполнено.");
        await processAndRecord(page);
        await waitForText(page, "хранилище браузера заполнено.");
        assert.equal(await page.evaluate(() => Module.lab.lastKeepFiles), "FULL", "keepFiles said the storage is full");
        // The program answers the keys as before.
        await backToMainMenu(page);
        assert.ok(!(await storedFiles(page)).includes(`${LAB_FOLDER}/autosave.dat`), "nothing stored while full");

        // Room again: the next write-back takes what was not kept.
        await page.evaluate(() => { IDBObjectStore.prototype.put = window.realPut; });
        assert.equal(await page.evaluate(() => Module.labStorage.keep(false)), null);
        const stored = await storedFiles(page);
        for (const name of ["b.dat", "autosave.dat"]) assert.ok(stored.includes(`${LAB_FOLDER}/${name}`), `${name} stored`);
        assert.deepEqual(page.errors, [], "no errors on the page");
    });
});

test("storage cleared with the tab open: told once, the tab's files written anew, uploads kept", { skip: chromiumOnly("clearing a site's storage") }, async () => {
    await withBrowser(async (browser, url, profile) => {
        const page = await openLab(browser, url);
        const origin = new URL(url).origin;
        const client = await page.createCDPSession();
        await toMainMenu(page);
        assert.equal(await upload(page, profile, "c.dat"), "Файл c.dat загружен.");
        await client.send("Storage.clearDataForOrigin", { origin, storageTypes: "indexeddb" });

        // The tab still has the file and puts it back; a new upload is stored as it says.
        await waitForStored(page, "c.dat");
        assert.equal(await upload(page, profile, "d.dat"), "Файл d.dat загружен.");
        await measure(page);
        await processAndRecord(page);
        await waitForText(page, "хранилище браузера очищено или недоступно.");
        assert.equal(await page.evaluate(() => Module.lab.lastKeepFiles), "GONE", "keepFiles said the storage was lost");
        await backToMainMenu(page);

        const listed = await listedAfterReload(page, ["c.dat", "d.dat", "autosave.dat"]);
        for (const name of ["c.dat", "d.dat", "autosave.dat"]) assert.ok(listed.includes(name), `${name} after the reload`);
        assert.deepEqual(page.errors, [], "no errors on the page");
    });
});

test("a storage that does not answer: the wait gives up, and the change is kept once it answers", async () => {
    await withBrowser(async (browser, url) => {
        const page = await openLab(browser, url);
        // Another connection keeps a write transaction on the folder's store busy until told.
        await page.evaluate(folderPath => new Promise(resolve => {
            const open = indexedDB.open(folderPath);
            open.onsuccess = () => {
                const store = open.result.transaction("FILE_DATA", "readwrite").objectStore("FILE_DATA");
                const busy = () => { if (!window.released) store.get("busy").onsuccess = busy; };
                busy();
                resolve();
            };
        }), LAB_FOLDER);
        const fault = await page.evaluate(() => {
            Module.FS.writeFile("/lab/s.dat", "1");
            return Module.labStorage.keep(true);
        });
        assert.equal(fault, "NOT_ANSWERING");
        // Still to be written (reading the store would wait behind the busy transaction too).
        assert.equal(await page.evaluate(() => Module.labStorage.pending()), 1);
        await page.evaluate(() => { window.released = true; });
        await waitForStored(page, "s.dat");
    });
});

// The main menu's hint line with the highlight on Experiment.
const EXPERIMENT_HINT = "Экспеpимент для изучения явления резонанса.   <ESC> - выход";

// An experiment measured, processed and recorded, in the tab in front; the main menu's
// highlight back on Experiment (UP past the notices after the recording, then from Processing).
async function recordOne(page, chainKey = null) {
    await page.bringToFront();
    await measure(page);
    await processAndRecord(page);
    // After the first result the chain is asked for: HOME, the same.
    if (chainKey) await pressWhenAsked(page, chainKey);
    await forgetTexts(page);
    for (let i = 0; i < 6 && !(await textSeen(page, EXPERIMENT_HINT)); ++i) {
        await pressWhenAsked(page, "ArrowUp");
        await sleep(100);
    }
    await waitForText(page, EXPERIMENT_HINT);
}

async function waitForRecords(page, name, count) {
    for (let i = 0; i < 60 && recordsOf(await storedText(page, name)) < count; ++i) await sleep(100);
    return recordsOf(await storedText(page, name));
}

test("two tabs opened at once without a secure context: one file each, every record kept", async () => {
    await withBrowser(async (browser, url) => {
        const [first, second] = await Promise.all([openLab(browser, url), openLab(browser, url)]);
        for (const page of [first, second])
            assert.deepEqual(await page.evaluate(() => [isSecureContext, !!navigator.locks]), [false, false], "no secure context, no Web Locks");
        // Exactly one of them writes autosave-2.dat, and says so in its title.
        const titles = [await first.title(), await second.title()];
        assert.equal(titles.filter(title => title.endsWith("— autosave-2.dat")).length, 1, titles.join(" | "));
        const [own, other] = titles[0].endsWith("autosave-2.dat") ? [second, first] : [first, second];
        for (const page of [own, other]) {
            await page.bringToFront();
            await toMainMenu(page);
        }
        await recordOne(own);
        await recordOne(other);
        assert.equal(await waitForRecords(own, "autosave.dat", 1), 1);
        assert.equal(await waitForRecords(own, "autosave-2.dat", 1), 1);
        assert.deepEqual([...first.errors, ...second.errors], []);
    }, { insecureHost: "lab.test" });
});

test("a tab frozen while the storage was cleared re-reads it when it wakes: every record kept", { skip: chromiumOnly("freezing a tab") }, async () => {
    await withBrowser(async (browser, url) => {
        const first = await openLab(browser, url);
        await toMainMenu(first);
        const second = await openLab(browser, url);
        await toMainMenu(second);
        await recordOne(first);
        await recordOne(second);
        // The second tab has the first one's autosave too, as every tab has the whole folder.
        await second.waitForFunction(path => Module.FS.readdir(path).includes("autosave.dat"), { timeout: 5000 }, LAB_FOLDER);
        const frozen = await second.createCDPSession();
        await frozen.send("Page.setWebLifecycleState", { state: "frozen" });
        const client = await first.createCDPSession();
        await client.send("Storage.clearDataForOrigin", { origin: new URL(url).origin, storageTypes: "indexeddb" });
        // The first tab writes its folder back and records a second result meanwhile.
        await waitForStored(first, "autosave.dat");
        await recordOne(first, "Home");
        assert.equal(await waitForRecords(first, "autosave.dat", 2), 2);
        await frozen.send("Page.setWebLifecycleState", { state: "active" });
        await second.bringToFront();
        await second.waitForFunction(() => Module.labStorage.pending() === 0, { timeout: 10000 });
        await sleep(500);
        assert.equal(recordsOf(await storedText(first, "autosave.dat")), 2, "the first tab's newer autosave stays");
        assert.equal(recordsOf(await storedText(first, "autosave-2.dat")), 1, "the woken tab's own autosave is kept");
        assert.deepEqual([...first.errors, ...second.errors], []);
    });
});
