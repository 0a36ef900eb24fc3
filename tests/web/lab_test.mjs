// The page's own helpers: modifier bits and the keys of typed letters, the picture's scale and
// the controls' place, the loading line, the texts for screen readers, the names of uploaded
// files and the file list's changes, the status lines of the browser's storage and of the
// sound card.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { loadingText } = require("../../web/lab.js");
const { modifierBits, isShiftTab, textKey } = require("../../web/keys.js");
const { pictureScale, arrange } = require("../../web/layout.js");
const { readable, newScreenTitle, titleAfterText, titleText, isNotice } = require("../../web/screen_reader.js");
const { uploadName, listedNames, listChanges } = require("../../web/files.js");
const { storageStatus, askPersistence, PERSIST_REFUSED } = require("../../web/storage_status.js");
const { grantText } = require("../../web/card.js");

const keyEvent = (fields, states = []) => ({ ...fields, getModifierState: name => states.includes(name) });

test("modifier bits follow the key table's rules for Alt, AltGr and Num Lock", () => {
    const cases = [
        [keyEvent({ code: "KeyA" }), 0],
        [keyEvent({ code: "KeyA", shiftKey: true }), 1],
        [keyEvent({ code: "F5", ctrlKey: true }), 2],
        [keyEvent({ code: "F10", altKey: true }), 4],
        // AltGr reports Ctrl and Alt on some systems: it is neither.
        [keyEvent({ code: "KeyQ", ctrlKey: true, altKey: true }, ["AltGraph"]), 8],
        [keyEvent({ code: "AltRight", altKey: true }), 8],
        [keyEvent({ code: "Numpad7" }, ["NumLock"]), 16],
    ];
    for (const [event, bits] of cases) assert.equal(modifierBits(event), bits, JSON.stringify(event));
});

test("the picture takes the largest size that fits, a whole factor when one is within a few per cent", () => {
    const cases = [
        // room, device pixel ratio, factor
        [[1920, 1010, 1], 1010 / 480],
        [[1366, 768, 1], 1.6],
        [[1280, 960, 1], 2],
        [[1300, 980, 1], 2],            // 2.03: the whole factor
        [[1360, 1020, 1], 2.125],
        [[1000, 700, 2], (700 * 2) / 480],
        [[740, 360, 1], 0.75],          // a phone: below 1 too
        [[1280, 960, 0], 2],            // no ratio reported: 1
        [[0, 0, 1], 1],
    ];
    for (const [[w, h, ratio], factor] of cases) assert.ok(Math.abs(pictureScale(w, h, 640, 480, ratio) - factor) < 1e-9, `${w}×${h}@${ratio}`);
});

test("the controls go beside, under or over the picture, and the pad takes room from it", () => {
    const picture = { width: 640, height: 480 };
    const bar = { width: 192, height: 40 };
    const padBox = { width: 320, height: 330 };
    const cases = [
        [{ width: 1920, height: 1010 }, bar, false, "side", 1010 / 480],
        [{ width: 1366, height: 768 }, bar, false, "side", 1.6],
        [{ width: 1024, height: 768 }, bar, false, "over", 1.6],
        [{ width: 1024, height: 900 }, bar, false, "below", 1.6],
        [{ width: 1024, height: 768 }, padBox, true, "side", (1024 - 320) / 640],
        [{ width: 768, height: 1024 }, padBox, true, "below", 768 / 640],
        [{ width: 740, height: 360 }, padBox, true, "side", (740 - 320) / 640],
    ];
    for (const [view, box, pad, layout, scale] of cases) {
        const got = arrange(view, picture, box, box, pad, 1);
        assert.equal(got.layout, layout, `${view.width}×${view.height}`);
        assert.ok(Math.abs(got.scale - scale) < 1e-9, `${view.width}×${view.height}: ${got.scale}`);
    }
});

test("the loading line counts kilobytes, with the total when it is known", () => {
    assert.equal(loadingText(0, 551530), "Загрузка программы: 0 из 539 КБ");
    assert.equal(loadingText(600000, 551530), "Загрузка программы: 539 из 539 КБ");
    assert.equal(loadingText(10240, 0), "Загрузка программы: 10 КБ");
});

test("screen readers get Cyrillic words back, and the notices are told apart", () => {
    assert.equal(readable("Экспеpимент"), "Эксперимент");
    assert.equal(readable("Hет данных !!!"), "Нет данных !!!");
    assert.equal(readable("  F10 <ENTER> - запомнить  данные "), "F10 <ENTER> - запомнить данные");
    assert.equal(readable("Ua=1.25 B"), "Ua=1.25 B");
    assert.ok(isNotice("Данные записаны на файл!!!"));
    assert.ok(isNotice("Hет данных !!! "));
    assert.ok(!isNotice("Обpаботка pезультатов"));
});

test("a screen is called by its heading, or by its first line where it has none", () => {
    const small = { font: 0, size: 1 }, large = { font: 0, size: 3 }, stroked = size => ({ font: 2, size });
    const cases = [
        // The hint line may come first; the menu's items after the heading do not join it.
        ["main menu", [["<ENTER> - запомнить данные", small], ["Изучение", large], ["явления резонанса", large],
                       ["в цепях переменного тока", large], ["Эксперимент", small], ["Обработка", small]],
         "Изучение явления резонанса в цепях переменного тока"],
        // A large figure drawn later is no heading.
        ["frequency", [["Выбор частоты генератора", large], ["герц", small], ["200 гц", { font: 0, size: 2 }],
                       ["202 гц", { font: 0, size: 2 }]], "Выбор частоты генератора"],
        // Lines growing size by size in the stroked font.
        ["university", [1, 2, 11].map(n => ["Тарнский", stroked(n)]).concat([1, 11].map(n => ["Университет", stroked(n)])),
         "Тарнский Университет"],
        ["no heading", [["", small], ["Соберите электрическую схему,", small], ["для изучения", small]],
         "Соберите электрическую схему,"],
        ["nothing yet", [], ""],
    ];
    for (const [name, texts, expected] of cases) {
        const title = newScreenTitle();
        for (const [line, style] of texts) titleAfterText(title, line, style);
        assert.equal(titleText(title), expected, name);
    }
});

test("uploaded files keep their last name part, without anything unsafe", () => {
    const cases = [
        ["results.dat", "results.dat"],
        ["C:\\Users\\lab\\week1.dat", "week1.dat"],
        ["../../etc/passwd", "passwd"],
        ["..", null],
        [".hidden.dat", "hidden.dat"],
        ["a\u0000b\u001f.dat", "ab.dat"],
        ["результаты.dat", "результаты.dat"],
        ["", null],
        ["x".repeat(201), null],
    ];
    for (const [name, expected] of cases) assert.equal(uploadName(name), expected, name);
});

test("the storage's status line names each fault, and says once that files are kept again", () => {
    const cases = [
        ["FULL", null, "Файлы не сохраняются: хранилище браузера заполнено. Скачайте нужные файлы."],
        ["GONE", "FULL", "Файлы не сохраняются: хранилище браузера очищено или недоступно. Скачайте нужные файлы."],
        ["NOT_ANSWERING", null, "Файлы не сохраняются: хранилище браузера не отвечает. Скачайте нужные файлы."],
        [null, "NOT_ANSWERING", "Файлы снова сохраняются в хранилище браузера."],
        [null, null, null],
    ];
    for (const [fault, shown, expected] of cases) assert.equal(storageStatus(fault, shown), expected, `${fault} after ${shown}`);
});

test("letters typed through the system's keyboard reach the program as the keys of their place", () => {
    const cases = [
        ["a", { code: "KeyA", key: "a" }],
        ["Z", { code: "KeyZ", key: "Z" }],
        ["7", { code: "Digit7", key: "7" }],
        [".", { code: "Period", key: "." }],
        ["-", { code: "Minus", key: "-" }],
        // The Russian layout's places: й on Q, х on [, э on ', ю on ., ё on `.
        ["й", { code: "KeyQ", key: "й" }],
        ["Х", { code: "BracketLeft", key: "Х" }],
        ["э", { code: "Quote", key: "э" }],
        ["ю", { code: "Period", key: "ю" }],
        ["ё", { code: "Backquote", key: "ё" }],
        ["і", { code: "Backquote", key: "і" }],  // no key of ours: the program shows what it can
        ["\n", null],
        ["ab", null],
        ["", null],
    ];
    for (const [character, key] of cases) assert.deepEqual(textKey(character), key, JSON.stringify(character));
});

test("Shift+Tab is told by its code too, as WebKit names its key Unidentified", () => {
    assert.ok(isShiftTab({ key: "Tab", code: "Tab", shiftKey: true }));
    assert.ok(isShiftTab({ key: "Unidentified", code: "Tab", shiftKey: true }));
    assert.ok(!isShiftTab({ key: "Tab", code: "Tab" }));
    assert.ok(!isShiftTab({ key: "Tab", code: "Tab", shiftKey: true, ctrlKey: true }));
});

test("the file list changes only the entries whose files came or went, in order", () => {
    assert.deepEqual(listedNames(["b.dat", ".autosave.lock", "a.dat", ".autosave.run"]), ["a.dat", "b.dat"]);
    const cases = [
        [[], ["a.dat", "b.dat"], [{ name: "a.dat", before: null }, { name: "b.dat", before: null }], []],
        [["a.dat", "c.dat"], ["a.dat", "b.dat", "c.dat"], [{ name: "b.dat", before: "c.dat" }], []],
        [["a.dat", "b.dat", "c.dat"], ["a.dat", "c.dat"], [], ["b.dat"]],
        [["b.dat"], ["a.dat", "c.dat"], [{ name: "a.dat", before: null }, { name: "c.dat", before: null }], ["b.dat"]],
        [["a.dat"], ["a.dat"], [], []],
    ];
    for (const [shown, wanted, added, removed] of cases)
        assert.deepEqual(listChanges(shown, wanted), { added, removed }, `${shown} → ${wanted}`);
});

test("persistent storage is asked for, and a refusal told once per browser", async () => {
    const remembered = () => {
        const items = new Map();
        return { getItem: key => items.get(key) ?? null, setItem: (key, value) => items.set(key, value) };
    };
    const granting = { persisted: async () => false, persist: async () => true };
    const refusing = { persisted: async () => false, persist: async () => false };
    const failing = { persisted: async () => false, persist: async () => { throw new Error("no"); } };
    assert.equal(await askPersistence(granting, remembered()), null);
    assert.equal(await askPersistence({ persisted: async () => true, persist: async () => false }, remembered()), null);
    assert.equal(await askPersistence(undefined, remembered()), null);  // a browser without it
    const memory = remembered();
    assert.equal(await askPersistence(refusing, memory), PERSIST_REFUSED);
    assert.equal(await askPersistence(refusing, memory), null, "said once");
    assert.equal(await askPersistence(failing, remembered()), PERSIST_REFUSED);
});

test("the sound card's access is told by the fault's name", () => {
    assert.equal(grantText("NONE"), "Доступ к линейному входу получен: выберите вход.");
    assert.equal(grantText("NO_ACCESS"), "Браузер не дал доступа к линейному входу (разрешение можно дать в настройках сайта).");
    assert.equal(grantText("NO_DEVICE"), "Линейного входа нет.");
    assert.equal(grantText("MONO"), "Линейного входа нет.");
});
