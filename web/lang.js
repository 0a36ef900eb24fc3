// The page's language: Russian, the source, or one of the translators' catalogues (po/*.po, whose
// page texts the build writes into page_texts.js as LAB_PAGE_TEXTS). The choice is remembered in
// the browser (localStorage) and handed to the program as --lang=CODE. Loaded before lab.js: the
// page's own texts are translated as they are, and the lines lab.js writes later (the status, the
// loading line, the canvas's label) as it writes them.
"use strict";

const LANGUAGE_KEY = "resonance-lang";
const SOURCE_LANGUAGE = "ru";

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
    const texts = window.LAB_PAGE_TEXTS || {};
    const language = storedLanguage(window.localStorage, texts);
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
    // The switch: the other language's name on a button among the page's; the program takes its
    // language at start, so the page starts again in it (the results are in the autosave).
    const bar = document.getElementById("bar");
    const codes = [SOURCE_LANGUAGE, ...Object.keys(texts)];
    if (bar && codes.length > 1) {
        const button = document.createElement("button");
        button.id = "language";
        button.type = "button";
        const next = codes[(codes.indexOf(language) + 1) % codes.length];
        const name = code => (code === SOURCE_LANGUAGE ? "Русский" : (texts[code] && texts[code][""]) || code);
        button.textContent = name(next);
        button.lang = next;
        button.title = translate(pageText("Язык страницы и программы; страница откроется заново"));
        button.addEventListener("click", () => {
            try {
                window.localStorage.setItem(LANGUAGE_KEY, next);
            } catch (error) {
                return;  // nowhere to remember it
            }
            window.location.reload();
        });
        bar.insertBefore(button, bar.firstChild);
    }
}

if (typeof module !== "undefined" && module.exports) {
    module.exports = { storedLanguage, makeTranslator, PAGE_PATTERNS };
} else {
    startPageLanguage();
}
