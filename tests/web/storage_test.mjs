// The page's folder in the browser's storage, in the system's chromium: two tabs share it, each
// with its own autosave and neither removing what the other saved; a full storage, one cleared
// with the tab open and one that does not answer are told, the program goes on, and what was not
// kept is kept once the storage takes it again. Usage:
//   node storage_test.mjs <folder of the built page>
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { serve } from "./serve.mjs";
import {
    LAB_FOLDER, MAIN_MENU, chromiumOnly, folderNames, forgetTexts, launch, measure, openLab, pressWhenAsked, processAndRecord,
    started, storedFiles, textSeen, toMainMenu, waitForStored, waitForText,
} from "./page_driver.mjs";

const folder = process.argv[2];
if (!folder) throw new Error("usage: node storage_test.mjs <folder of the built page>");

const TITLE = "Изучение явления резонанса";
const RESULTS = "// results\r\n  1\r\n\t1\t1\t1000.000000\t0.500000\t10.000000\r\n";

async function withBrowser(body) {
    const profile = mkdtempSync(join(tmpdir(), "resonance-web-"));
    const site = await serve(folder);
    const browser = await launch(profile);
    try {
        await body(browser, site.url, profile);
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
