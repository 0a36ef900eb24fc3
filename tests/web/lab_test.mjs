// The page's own helpers: modifier bits, the whole-factor scale, the names of uploaded files,
// the status line of the browser's storage.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { modifierBits, scaleFactor, uploadName, storageStatus } = require("../../web/lab.js");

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

test("the scale is the largest whole factor of device pixels that fits, never below 1", () => {
    assert.equal(scaleFactor(1400, 1000, 640, 480, 1), 2);
    assert.equal(scaleFactor(1920, 1440, 640, 480, 1), 3);
    assert.equal(scaleFactor(1000, 700, 640, 480, 2), 2);
    assert.equal(scaleFactor(500, 400, 640, 480, 1), 1);
    assert.equal(scaleFactor(1280, 960, 640, 480, 0), 2);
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
