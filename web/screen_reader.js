// What a screen reader gets of the program: the canvas named after the screen on show, and the
// program's notices read out. The pure helpers are also tested under node.
var labScreenReader = (() => {
    "use strict";

    // The program writes some Cyrillic letters with Latin ones of the same look ("Экспеpимент",
    // "Hет"); a screen reader would spell those words out. Words with Cyrillic in them get the
    // Cyrillic letters back.
    const LOOKALIKES = { a: "а", c: "с", e: "е", o: "о", p: "р", x: "х", y: "у", A: "А", B: "В", C: "С",
                         E: "Е", H: "Н", K: "К", M: "М", O: "О", P: "Р", T: "Т", X: "Х" };
    function readable(text) {
        return String(text).replace(/[A-Za-z\u0400-\u04ff]+/g, word =>
            /[\u0400-\u04ff]/.test(word) ? word.replace(/[A-Za-z]/g, c => LOOKALIKES[c] || c) : word).replace(/\s+/g, " ").trim();
    }

    // What the screen on show is called, from the texts drawn since it was cleared: its heading,
    // the first run of large texts (the bitmap font from size 2, the stroked font at any size; a
    // line that grows size by size counts once), or on a screen without one its first line.
    const BITMAP_FONT = 0;
    function newScreenTitle() {
        return { heading: [], headingDone: false, firstLine: "" };
    }
    function titleAfterText(title, line, style) {
        if (line === "") return title;
        const large = !!style && (style.font !== BITMAP_FONT || style.size >= 2);
        if (large && !title.headingDone) {
            if (!title.heading.includes(line)) title.heading.push(line);
        } else {
            if (title.heading.length > 0) title.headingDone = true;
            if (title.firstLine === "") title.firstLine = line;
        }
        return title;
    }
    function titleText(title) {
        return title.heading.length > 0 ? title.heading.join(" ") : title.firstLine;
    }

    // The program's notices end in "!!!" ("Данные записаны на файл!!!", "Hет данных !!!").
    function isNotice(text) {
        return /!!!\s*$/.test(text);
    }

    // The page's part: every text the program draws names the screen or is announced.
    function start(page) {
        const PROGRAM_NAME = "Изучение явления резонанса";
        const announcer = document.getElementById("announce");
        let screenTitle = newScreenTitle();
        // A notice for screen readers; the same text again is announced again.
        page.announce = text => {
            announcer.textContent = "";
            setTimeout(() => { announcer.textContent = text; }, 50);
        };
        Object.assign(page.lab, {
            textDrawn(text, style) {
                if (this.onText) this.onText(text, style);
                const line = readable(text);
                if (line === "") return;
                if (isNotice(line)) page.announce(line);
                const title = titleText(titleAfterText(screenTitle, line, style));
                const label = title === "" ? PROGRAM_NAME : PROGRAM_NAME + ": " + title;
                if (page.canvas.getAttribute("aria-label") !== label) page.canvas.setAttribute("aria-label", label);
            },
            screenCleared() { screenTitle = newScreenTitle(); },
        });
    }

    return { readable, newScreenTitle, titleAfterText, titleText, isNotice, start };
})();
if (typeof module !== "undefined") module.exports = labScreenReader;
