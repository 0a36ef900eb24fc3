// The page's language: Russian, the source, or one of the translators' catalogues (po/*.po, whose
// page texts the build writes into page_texts.js as LAB_PAGE_TEXTS, and their names into the page
// as LAB_LANGUAGE_NAMES). A menu among the page's
// controls lists every catalogue in its own language; the choice is remembered in the browser
// (localStorage) and handed to the program as --lang=CODE. The program takes its language at
// start, so the page starts again in the new one, and the session goes along: the program's
// results and its last experiment (processed or not) are handed over through the tab's
// sessionStorage. Loaded before the page's other scripts: the page's own texts are translated as
// they are, and the lines the page writes later (the status, the loading line, the canvas's
// label) as it writes them.
"use strict";

const LANGUAGE_KEY = "resonance-lang";
const SOURCE_LANGUAGE = "ru";
const SOURCE_LANGUAGE_NAME = "Русский";

// The page's lines that lab.js puts together, as patterns: %s stands for the part it adds. The
// build takes them into the catalogue with the page's own texts.
const PAGE_PATTERNS = [
    pageText("Загрузка программы: %s из %s КБ"),
    pageText("Загрузка программы: %s КБ"),
    pageText("Запуск программы…"),
    pageText("Программа не загрузилась (%s). Обновите страницу."),
    pageText("Программа завершила работу. Чтобы начать снова, обновите страницу."),
    pageText("Программа завершилась с ошибкой %s."),
    pageText("Файлы не сохраняются: %s. Скачайте нужные файлы."),
    pageText("Файлы снова сохраняются в хранилище браузера."),
    pageText("хранилище браузера заполнено"),
    pageText("хранилище браузера очищено или недоступно"),
    pageText("хранилище браузера не отвечает"),
    pageText("Выберите файл в списке."),
    pageText("Файл %s не прочитан."),
    pageText("Недопустимое имя файла."),
    pageText("Файл слишком велик для файла результатов."),
    pageText("Файл %s уже есть. Заменить?"),
    pageText("Файл %s не сохранён: %s."),
    pageText("Файл %s загружен."),
    pageText("Файл не загружен: %s"),
    pageText("Доступ к линейному входу получен: выберите вход."),
    pageText("Линейного входа нет."),
    pageText("Браузер не дал доступа к линейному входу (разрешение можно дать в настройках сайта)."),
    pageText("Вход «%s» будет взят при следующем подключении звуковой карты."),
    pageText("Звуковая карта: %s"),
    pageText("Изучение явления резонанса: %s"),
    pageText("Изучение явления резонанса"),
    pageText("Звук выключен."),
    pageText("Звук включён."),
    pageText("Браузер может удалить файлы программы, когда ему не хватит места: скачивайте нужные файлы."),
    pageText("Язык страницы и программы: %s"),
    pageText("Язык не сменился: браузер не даёт странице запомнить выбор."),
];

// Marks a page text for the catalogue.
function pageText(text) {
    return text;
}

// The language kept in the browser, when the page has its texts; else the source.
function storedLanguage(storage, texts) {
    let code = null;
    try {
        code = storage ? storage.getItem(LANGUAGE_KEY) : null;
    } catch (error) {
        code = null;  // storage refused (private mode, cookies blocked)
    }
    const known = texts && typeof code === "string" && Object.prototype.hasOwnProperty.call(texts, code);
    return known ? code : SOURCE_LANGUAGE;
}

function escapeForPattern(text) {
    return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

// A translator of whole texts and of patterns: the text itself when the table has no entry.
function makeTranslator(table) {
    if (!table) return text => text;
    const patterns = [];
    for (const source of PAGE_PATTERNS) {
        if (!source.includes("%s") || !table[source]) continue;
        const parts = source.split("%s").map(escapeForPattern);
        patterns.push({ match: new RegExp("^" + parts.join("([\\s\\S]*?)") + "$"), into: table[source] });
    }
    const translate = text => {
        if (typeof text !== "string" || !/[\u0400-\u04ff]/.test(text)) return text;
        if (Object.prototype.hasOwnProperty.call(table, text)) return table[text];
        for (const { match, into } of patterns) {
            const found = match.exec(text);
            if (!found) continue;
            let i = 1;
            // The parts lab.js put in may be texts of the table themselves (a storage fault).
            return into.replace(/%s/g, () => translate(found[i++] || ""));
        }
        return text;
    };
    return translate;
}

const TRANSLATED_ATTRIBUTES = ["title", "aria-label", "alt", "placeholder"];

// Every element whose whole content is a text of the table, and every attribute that is.
function translateTree(root, translate) {
    for (const element of root.querySelectorAll("*")) {
        const inner = element.innerHTML.trim();
        const translated = translate(inner);
        if (translated !== inner) element.innerHTML = translated;
        for (const name of TRANSLATED_ATTRIBUTES) {
            const value = element.getAttribute(name);
            if (value !== null && translate(value) !== value) element.setAttribute(name, translate(value));
        }
    }
}

function startPageLanguage() {
    // Loaded (index.html) only for a page in another language.
    const texts = window.LAB_PAGE_TEXTS || {};
    let storage = null;
    try { storage = window.localStorage; } catch (error) { storage = null; }
    const language = storedLanguage(storage, texts);
    window.labLanguage = language;
    const translate = makeTranslator(texts[language]);
    if (language !== SOURCE_LANGUAGE) {
        document.documentElement.lang = language;
        document.title = translate(document.title);
        translateTree(document.body, translate);
        // Lines that lab.js writes from now on.
        const keepTranslated = new MutationObserver(records => {
            for (const record of records) {
                const target = record.type === "characterData" ? record.target.parentElement : record.target;
                if (!target) continue;
                if (record.type === "attributes") {
                    const value = target.getAttribute(record.attributeName);
                    if (value !== null && translate(value) !== value) target.setAttribute(record.attributeName, translate(value));
                } else if (target.childElementCount === 0 && translate(target.textContent) !== target.textContent) {
                    target.textContent = translate(target.textContent);
                }
            }
        });
        keepTranslated.observe(document.body, {
            subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: TRANSLATED_ATTRIBUTES,
        });
        const ask = window.confirm.bind(window);
        window.confirm = question => ask(translate(question));
    }
    startLanguageMenu(language, window.LAB_LANGUAGE_NAMES || {}, translate);
}

// The name of each language in itself: the source's, and each catalogue's (its header line
// X-Language-Name, or its code where it has none), the source first, then by code.
function languageNames(catalogues) {
    const names = [{ code: SOURCE_LANGUAGE, name: SOURCE_LANGUAGE_NAME }];
    for (const code of Object.keys(catalogues || {}).sort()) {
        if (code === SOURCE_LANGUAGE) continue;
        const name = typeof catalogues[code] === "string" && catalogues[code] !== "" ? catalogues[code] : code;
        names.push({ code, name });
    }
    return names;
}

// The session handed to the page that starts again in another language: the program's own
// record of it (bytes), and the page's version, as a record of another build's program would
// not be read.
const SESSION_KEY = "resonance-session";
function encodeSession(version, bytes) {
    let binary = "";
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return JSON.stringify({ version, bytes: btoa(binary) });
}
// The bytes of a session kept for this version, or null.
function decodeSession(text, version) {
    try {
        const kept = JSON.parse(text);
        if (!kept || kept.version !== version || typeof kept.bytes !== "string") return null;
        const binary = atob(kept.bytes);
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
        return bytes;
    } catch (error) {
        return null;
    }
}
// The session this tab handed over to itself, taken once: a later reload starts afresh.
function takeSession(version) {
    try {
        const text = window.sessionStorage.getItem(SESSION_KEY);
        window.sessionStorage.removeItem(SESSION_KEY);
        return text ? decodeSession(text, version) : null;
    } catch (error) {
        return null;
    }
}

// The menu: a button with the language on show, opening the list of every language.
function startLanguageMenu(language, catalogues, translate) {
    const bar = document.getElementById("bar");
    const languages = languageNames(catalogues);
    if (!bar || languages.length < 2) return;
    const current = languages.find(entry => entry.code === language) || languages[0];
    const menu = document.createElement("div");
    menu.id = "language-menu";
    const button = document.createElement("button");
    button.id = "language";
    button.type = "button";
    button.lang = current.code;
    button.textContent = current.name;
    button.title = translate(pageText("Язык страницы и программы: %s").replace("%s", current.name));
    button.setAttribute("aria-haspopup", "true");
    button.setAttribute("aria-expanded", "false");
    button.setAttribute("aria-controls", "language-list");
    const list = document.createElement("ul");
    list.id = "language-list";
    list.hidden = true;
    list.setAttribute("aria-label", translate(pageText("Язык страницы и программы: %s").replace("%s", current.name)));
    for (const entry of languages) {
        const item = document.createElement("li");
        const choice = document.createElement("button");
        choice.type = "button";
        choice.lang = entry.code;
        choice.dataset.language = entry.code;
        choice.textContent = entry.name;
        if (entry.code === language) choice.setAttribute("aria-current", "true");
        choice.addEventListener("click", () => chooseLanguage(entry.code, language));
        item.append(choice);
        list.append(item);
    }
    const open = shown => {
        list.hidden = !shown;
        button.setAttribute("aria-expanded", String(shown));
        if (window.labPage && window.labPage.fit) window.labPage.fit();
    };
    button.addEventListener("click", () => {
        open(list.hidden);
        if (!list.hidden) list.querySelector("[aria-current]").focus();
    });
    // Up and down move through the list; Esc closes it (and gives the keys back, as in every control).
    list.addEventListener("keydown", event => {
        const choices = [...list.querySelectorAll("button")];
        const at = choices.indexOf(document.activeElement);
        if (event.key === "ArrowDown" || event.key === "ArrowUp") {
            event.preventDefault();
            choices[(at + (event.key === "ArrowDown" ? 1 : choices.length - 1)) % choices.length].focus();
        } else if (event.key === "Escape") open(false);
    });
    menu.addEventListener("focusout", event => { if (!menu.contains(event.relatedTarget)) open(false); });
    menu.append(button, list);
    bar.insertBefore(menu, bar.firstChild);
}

// Remembers the choice and starts the page again in it, with the program's session handed over.
function chooseLanguage(code, language) {
    if (code === language) {
        if (window.labPage) window.labPage.giveKeysBack();
        return;
    }
    try {
        window.localStorage.setItem(LANGUAGE_KEY, code);
    } catch (error) {
        const status = document.getElementById("status");
        if (status) status.textContent = pageText("Язык не сменился: браузер не даёт странице запомнить выбор.");
        return;
    }
    restartKeepingSession();
}

// Starts the page again with the program's session handed over to it.
function restartKeepingSession() {
    const session = window.labPage && window.labPage.programSession ? window.labPage.programSession() : null;
    if (session) {
        try {
            window.sessionStorage.setItem(SESSION_KEY, encodeSession(session.version, session.bytes));
        } catch (error) {
            // no room: the results are in the autosave still
        }
    }
    window.location.reload();
}

if (typeof module !== "undefined" && module.exports) {
    module.exports = { storedLanguage, makeTranslator, languageNames, encodeSession, decodeSession, PAGE_PATTERNS };
} else {
    startPageLanguage();
}
