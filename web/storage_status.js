// What the page says about the browser's storage of the program's folder: a line while the
// files are not kept and once when they are again, and a request that the browser keep the
// folder (persistent storage), told once if it is refused. The pure helpers are also tested
// under node.
var labStorageStatus = (() => {
    "use strict";

    // Why the browser's storage does not keep the folder's files (labStorage's faults).
    const STORAGE_FAULT_TEXTS = {
        FULL: "хранилище браузера заполнено",
        GONE: "хранилище браузера очищено или недоступно",
        NOT_ANSWERING: "хранилище браузера не отвечает",
    };

    const faultText = fault => STORAGE_FAULT_TEXTS[fault] || fault;

    // The status line for a fault of the storage (null: none), given the fault shown before.
    function storageStatus(fault, shownFault) {
        if (fault) return "Файлы не сохраняются: " + faultText(fault) + ". Скачайте нужные файлы.";
        return shownFault ? "Файлы снова сохраняются в хранилище браузера." : null;
    }

    // Said once per browser when it will not promise to keep the folder.
    const PERSIST_TOLD_KEY = "resonance-persist-told";
    const PERSIST_REFUSED = "Браузер может удалить файлы программы, когда ему не хватит места: скачивайте нужные файлы.";

    // Asks the browser to keep the site's storage until the user clears it; null when it keeps
    // it (or was asked before and said so), else the line to show once.
    async function askPersistence(storage, remembered) {
        if (!storage || typeof storage.persist !== "function") return null;
        try {
            if (typeof storage.persisted === "function" && (await storage.persisted())) return null;
            if (await storage.persist()) return null;
        } catch (error) {
            // no answer is a refusal
        }
        let told = false;
        try {
            told = !!remembered && remembered.getItem(PERSIST_TOLD_KEY) === "1";
            if (remembered) remembered.setItem(PERSIST_TOLD_KEY, "1");
        } catch (error) {
            told = false;
        }
        return told ? null : PERSIST_REFUSED;
    }

    function start(page) {
        const { lab, status } = page;
        page.storageFaultText = faultText;
        Object.assign(lab, {
            storageChanged() { page.folderChanged(); },
            // The fault of the storage's last write-back (null: kept); shown once on each change.
            storageFault: null,
            storageState(fault) {
                const shown = this.storageFault;
                this.storageFault = fault;
                if (fault === shown) return;
                const text = storageStatus(fault, shown);
                if (text) status.textContent = text;
                page.folderChanged();
            },
        });
        // Once the program runs (a question of the browser's own, where it asks, comes after it).
        page.askPersistence = () => {
            let remembered = null;
            try { remembered = window.localStorage; } catch (error) { remembered = null; }
            askPersistence(navigator.storage, remembered).then(line => {
                lab.persistence = line === null ? "kept" : "refused";
                if (line && !lab.storageFault) status.textContent = line;
            });
        };
    }

    return { STORAGE_FAULT_TEXTS, storageStatus, askPersistence, PERSIST_REFUSED, start };
})();
if (typeof module !== "undefined") module.exports = labStorageStatus;
