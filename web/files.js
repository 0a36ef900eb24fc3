// The files panel: the program's folder as a list to pick a file from, the download of the file
// picked and the upload of a results file into the folder. The list follows the folder whenever
// the program or another tab writes or removes a file; an entry is never rebuilt under the
// pointer, so the entry clicked is the one picked. The pure helpers are also tested under node.
var labFiles = (() => {
    "use strict";

    const LAB_FOLDER = "/lab";
    // Uploads larger than this are no results file.
    const MAX_UPLOAD_BYTES = 1 << 20;

    // The name an uploaded file gets in the program's folder: its last path part, without
    // control characters, separators or a leading dot; null when nothing usable is left.
    function uploadName(name) {
        const last = String(name).split(/[\\/]/).pop();
        const cleaned = last.replace(/[\u0000-\u001f\u007f:*?"<>|]/g, "").replace(/^[.\s]+/, "").trim();
        if (cleaned === "" || cleaned.length > 200) return null;
        return cleaned;
    }

    // The files the list shows of the folder's names: no hidden ones (the autosave's marker and
    // lock are the program's own, as in its dialog), in order.
    function listedNames(names) {
        return names.filter(name => !name.startsWith(".")).sort();
    }

    // How a list of shown names becomes the next one: the names to add (each before the shown
    // name it goes before, or at the end) and the ones to remove; the others stay as they are.
    function listChanges(shown, wanted) {
        const keep = new Set(wanted);
        const removed = shown.filter(name => !keep.has(name));
        const had = new Set(shown);
        const added = [];
        for (let i = 0; i < wanted.length; ++i) {
            if (had.has(wanted[i])) continue;
            const before = wanted.slice(i + 1).find(name => had.has(name)) || null;
            added.push({ name: wanted[i], before });
        }
        return { added, removed };
    }

    function start(page) {
        const { lab, status } = page;
        const list = document.getElementById("files");
        const empty = document.getElementById("files-empty");
        const entries = new Map();  // name → its entry (a label holding a radio button)

        // The folder's files, and those of its folders as "folder/name" (the autosave's history
        // files are in history.dat), so that every file the program keeps can be downloaded.
        const filesIn = (path, prefix) => {
            const names = [];
            let inside = [];
            try { inside = Module.FS.readdir(path); } catch (error) { return names; }
            for (const name of listedNames(inside)) {
                let mode = 0;
                try { mode = Module.FS.stat(path + "/" + name).mode; } catch (error) { continue; }
                if (Module.FS.isFile(mode)) names.push(prefix + name);
                else if (Module.FS.isDir(mode) && prefix === "") names.push(...filesIn(path + "/" + name, name + "/"));
            }
            return names;
        };
        const folderNames = () => listedNames(filesIn(LAB_FOLDER, ""));
        const makeEntry = name => {
            const label = document.createElement("label");
            label.className = "file";
            const radio = document.createElement("input");
            radio.type = "radio";
            radio.name = "lab-file";
            radio.value = name;
            label.append(radio, document.createTextNode(name));
            label.title = name;
            return label;
        };
        page.chosenFile = () => {
            const chosen = list.querySelector("input:checked");
            return chosen ? chosen.value : "";
        };
        page.listFiles = () => {
            if (!lab.ready) return;
            const { added, removed } = listChanges([...entries.keys()], folderNames());
            for (const name of removed) {
                entries.get(name).remove();
                entries.delete(name);
            }
            for (const { name, before } of added) {
                const entry = makeEntry(name);
                list.insertBefore(entry, before ? entries.get(before) : null);
                entries.set(name, entry);
            }
            empty.hidden = entries.size > 0;
        };
        // Many changes in a row (a save writes, renames and keeps) show as one. A timer, not
        // an animation frame, as a hidden tab gets none of those.
        let listing = 0;
        page.folderChanged = () => {
            if (listing) return;
            listing = setTimeout(() => {
                listing = 0;
                page.listFiles();
            }, 50);
        };
        lab.folderChanged = page.folderChanged;

        function download() {
            const name = page.chosenFile();
            if (!name) { status.textContent = "Выберите файл в списке."; return; }
            let data;
            try {
                data = Module.FS.readFile(LAB_FOLDER + "/" + name);
            } catch (error) {
                status.textContent = "Файл " + name + " не прочитан.";
                page.listFiles();
                return;
            }
            const url = URL.createObjectURL(new Blob([data], { type: "text/plain" }));
            const link = document.createElement("a");
            link.href = url;
            link.download = name.split("/").pop();
            link.hidden = true;
            // In the document, as some browsers download only from a link that is.
            document.body.append(link);
            link.click();
            link.remove();
            setTimeout(() => URL.revokeObjectURL(url), 10000);
        }

        async function upload(file) {
            const name = uploadName(file.name);
            if (!name) { status.textContent = "Недопустимое имя файла."; return; }
            if (file.size > MAX_UPLOAD_BYTES) { status.textContent = "Файл слишком велик для файла результатов."; return; }
            const path = LAB_FOLDER + "/" + name;
            let exists = true;
            try { Module.FS.stat(path); } catch (error) { exists = false; }
            if (exists && !confirm("Файл " + name + " уже есть. Заменить?")) return;
            const data = new Uint8Array(await file.arrayBuffer());
            // Written under a temporary name and renamed, as the program saves its files.
            Module.FS.writeFile(path + ".part", data);
            Module.FS.rename(path + ".part", path);
            page.listFiles();
            // Said to be there only once the browser's storage holds it.
            const fault = await Module.labStorage.keep(false);
            status.textContent = fault
                ? "Файл " + name + " не сохранён: " + page.storageFaultText(fault) + "."
                : "Файл " + name + " загружен.";
        }

        document.getElementById("download").addEventListener("click", page.afterAction(download));
        const uploadInput = document.getElementById("upload-file");
        document.getElementById("upload").addEventListener("click", () => {
            uploadInput.click();
            // A chooser closed without a file gives the keys back too ("cancel" where the
            // browser tells it, else when the page has the focus again).
            page.giveKeysBack();
        });
        uploadInput.addEventListener("cancel", () => page.giveKeysBack());
        uploadInput.addEventListener("change", () => {
            const file = uploadInput.files && uploadInput.files[0];
            uploadInput.value = "";
            page.giveKeysBack();
            if (file) upload(file).catch(error => { status.textContent = "Файл не загружен: " + error; });
        });
        // A file picked with the mouse or a finger gives the keys back once it is picked (the
        // label's click checks its radio button after this handler); arrows in the list keep
        // the keys there.
        let pointed = false;
        list.addEventListener("pointerdown", () => { pointed = true; });
        list.addEventListener("click", () => {
            if (!pointed) return;
            pointed = false;
            setTimeout(page.giveKeysBack, 0);
        });
    }

    return { LAB_FOLDER, MAX_UPLOAD_BYTES, uploadName, listedNames, listChanges, start };
})();
if (typeof module !== "undefined") module.exports = labFiles;
