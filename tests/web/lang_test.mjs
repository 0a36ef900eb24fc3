// The page's language helpers: the language kept in the browser, the translation of the page's
// texts, whole or as the patterns the page fills in, the menu's languages and the session handed
// over to the page in the new language.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { storedLanguage, makeTranslator, languageNames, encodeSession, decodeSession } = require("../../web/lang.js");

const TEXTS = {
    en: {
        "": "English",
        "Скачать": "Download",
        "Файл %s загружен.": "File %s uploaded.",
        "Файлы не сохраняются: %s. Скачайте нужные файлы.": "Files are not kept: %s. Download the files you need.",
        "хранилище браузера заполнено": "the browser storage is full",
    },
};

test("the kept language is used only when the page has its texts", () => {
    const storage = code => ({ getItem: () => code });
    const refusing = { getItem: () => { throw new Error("denied"); } };
    const cases = [
        [storage("en"), "en"],
        [storage("ru"), "ru"],
        [storage(null), "ru"],
        [storage("de"), "ru"],  // no such catalogue
        [storage("__proto__"), "ru"],
        [refusing, "ru"],
        [null, "ru"],
    ];
    for (const [kept, language] of cases) assert.equal(storedLanguage(kept, TEXTS), language);
});

test("texts are translated whole or by their pattern, the rest left as it is", () => {
    const translate = makeTranslator(TEXTS.en);
    const cases = [
        ["Скачать", "Download"],
        ["Файл lab.dat загружен.", "File lab.dat uploaded."],
        ["Файл a (1).dat загружен.", "File a (1).dat uploaded."],  // pattern signs in the part put in
        // A part that is a text of the table is translated too.
        ["Файлы не сохраняются: хранилище браузера заполнено. Скачайте нужные файлы.",
            "Files are not kept: the browser storage is full. Download the files you need."],
        ["Файл не найден", "Файл не найден"],  // not in the table
        ["Esc", "Esc"],
        ["", ""],
    ];
    for (const [text, shown] of cases) assert.equal(translate(text), shown);
    assert.equal(makeTranslator(undefined)("Скачать"), "Скачать");  // Russian: nothing looked up
});

test("the menu names every catalogue in its own language, the source first", () => {
    const catalogues = { uk: "Українська", en: "English", de: "" };
    assert.deepEqual(languageNames(catalogues), [
        { code: "ru", name: "Русский" }, { code: "de", name: "de" }, { code: "en", name: "English" }, { code: "uk", name: "Українська" },
    ]);
    assert.deepEqual(languageNames({}), [{ code: "ru", name: "Русский" }]);
});

test("the session goes over only to a page of the same version", () => {
    const bytes = new Uint8Array(70000).map((_, i) => (i * 7) & 0xff);
    const kept = encodeSession("abc123", bytes);
    assert.deepEqual(decodeSession(kept, "abc123"), bytes);
    assert.equal(decodeSession(kept, "def456"), null);
    for (const broken of ["", "{", "null", JSON.stringify({ version: "abc123", bytes: 5 }), JSON.stringify({ version: "abc123", bytes: "!!" })])
        assert.equal(decodeSession(broken, "abc123"), null, broken);
});
