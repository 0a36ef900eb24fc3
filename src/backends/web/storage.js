// The program's folder in the browser's IndexedDB, kept file by file (linked in front of the
// program's own code, so that it sees FS and MEMFS). The folder itself is in memory (MEMFS);
// every closed written file, rename and removal in it marks the names it touched, and a
// write-back puts exactly those names, as they are then, into the database in one transaction:
// a temporary file renamed into place lands whole or not at all, and nothing another tab saved
// is ever removed. Tabs tell each other what they wrote, and a tab that gets the focus reads the
// folder again; what comes from elsewhere never replaces a change of this tab not yet kept.
// The database is laid out as emscripten's IDBFS did it, so folders kept by earlier pages load.
var labStorage = (() => {
    const DB_VERSION = 21;
    const STORE = "FILE_DATA";
    // A write-back that takes longer is given up; the next one opens the database anew.
    const ATTEMPT_MS = 3000;
    // keepFiles waits this long at most.
    const KEEP_MS = 3000;
    // Changes left by a failed write-back are tried again after this, then after twice as long,
    // up to RETRY_MAX_MS.
    const RETRY_MS = 1000, RETRY_MAX_MS = 30000;
    // Reading the database after a loss: tries, and the pause after the first failed one.
    const RECOVER_ATTEMPTS = 5, RECOVER_PAUSE_MS = 200;
    // The program may read and write every file of its folder: the page has no other user, and
    // no way to give a file its permissions back.
    const OWNER_FILE = 0o600, OWNER_DIR = 0o700;

    let folder = "";
    let db = null;           // the open connection
    let opening = null;      // the connection being opened
    let lost = false;        // the database was closed or deleted under the page since the last keep
    let applying = false;    // writing what came from the database: no change of this tab
    let scheduled = false;
    let retryMs = RETRY_MS;
    let retryTimer = 0;
    let running = null;      // the write-back in progress: a promise of its fault
    let changes = 0;
    let channel = null;
    const dirty = new Map(); // name → number of its last change, for changes not yet kept
    const original = {};

    const inFolder = path => path.startsWith(folder + "/");

    // An absolute name without "." and "..", as the file system's calls resolve it.
    function absolute(path) {
        if (typeof path !== "string") return FS.getPath(path);
        const parts = [];
        for (const part of (path.startsWith("/") ? path : FS.cwd() + "/" + path).split("/")) {
            if (part === "" || part === ".") continue;
            if (part === "..") parts.pop();
            else parts.push(part);
        }
        return "/" + parts.join("/");
    }

    function statOrNull(path) {
        try { return FS.stat(path); } catch (error) { return null; }
    }

    const openForWriting = path => FS.streams.some(stream => stream && stream.path === path && (stream.flags & 3) !== 0);

    function report(fault) {
        if (Module.lab && Module.lab.storageState) Module.lab.storageState(fault);
    }

    function changed(path) {
        if (applying || !inFolder(path)) return;
        dirty.set(path, ++changes);
        schedule(0);
        // The page's file list follows every file the program writes or removes.
        if (Module.lab && Module.lab.folderChanged) Module.lab.folderChanged();
    }

    function schedule(afterMs) {
        if (scheduled) return;
        scheduled = true;
        clearTimeout(retryTimer);
        retryTimer = setTimeout(() => {
            scheduled = false;
            writeBack().then(fault => {
                report(fault);
                if (!fault) {
                    retryMs = RETRY_MS;
                    return;
                }
                schedule(retryMs);
                retryMs = Math.min(retryMs * 2, RETRY_MAX_MS);
            });
        }, afterMs);
    }

    // A name and everything under it, where it is now and where it was.
    function changedTree(path, oldPath) {
        changed(path);
        if (oldPath) changed(oldPath);
        const stat = statOrNull(path);
        if (!stat || !FS.isDir(stat.mode)) return;
        for (const name of FS.readdir(path)) {
            if (name !== "." && name !== "..") changedTree(path + "/" + name, oldPath && oldPath + "/" + name);
        }
    }

    function faultOf(error) {
        const name = error && error.name;
        const message = String((error && error.message) || "");
        if (name === "QuotaExceededError" || /quota|space|full/i.test(message)) return "FULL";
        return "GONE";
    }

    // Closed or deleted under the page (site data cleared, another page deleting the database,
    // seen by a tab that was frozen meanwhile): before this tab writes anything back it reads
    // what the database holds now, as another tab may have written the folder back already and
    // kept newer files since. Names the database has come from it (unless this tab changed them
    // and has not kept that yet); the names it lost go back from this tab.
    let recovering = null;
    function lose(connection) {
        if (connection !== db) return;
        db = null;
        lost = true;
        if (!recovering) recovering = recover().finally(() => { recovering = null; });
        schedule(0);
    }

    async function recover() {
        let held = null;
        // A connection opened while the site's data is still being cleared is closed too: a few
        // more tries, a little apart.
        for (let attempt = 1; attempt <= RECOVER_ATTEMPTS && held === null; ++attempt) {
            try {
                held = await storedNames();
                await load(null);
            } catch (error) {
                held = null;
                await new Promise(resolve => setTimeout(resolve, RECOVER_PAUSE_MS * attempt));
            }
        }
        // Nothing could be read: all of this tab's folder goes back.
        for (const path of folderTree(folder)) if (!held || !held.has(path)) changed(path);
    }

    // The names under a folder, folders and files.
    function folderTree(path) {
        const names = [];
        const stat = statOrNull(path);
        if (!stat || !FS.isDir(stat.mode)) return names;
        for (const name of FS.readdir(path)) {
            if (name === "." || name === "..") continue;
            const child = path + "/" + name;
            names.push(child, ...folderTree(child));
        }
        return names;
    }

    // The folder's names the database holds.
    function storedNames() {
        return connection().then(database => new Promise((resolve, reject) => {
            const transaction = database.transaction(STORE, "readonly");
            const keys = transaction.objectStore(STORE).getAllKeys();
            transaction.oncomplete = () => resolve(new Set(keys.result.filter(key => typeof key === "string" && inFolder(key))));
            transaction.onabort = () => reject(transaction.error);
        }));
    }

    function connection() {
        if (db) return Promise.resolve(db);
        if (opening) return opening;
        opening = new Promise((resolve, reject) => {
            const request = indexedDB.open(folder, DB_VERSION);
            request.onupgradeneeded = () => {
                const database = request.result;
                const store = database.objectStoreNames.contains(STORE)
                    ? request.transaction.objectStore(STORE) : database.createObjectStore(STORE);
                if (!store.indexNames.contains("timestamp")) store.createIndex("timestamp", "timestamp", { unique: false });
            };
            request.onsuccess = () => {
                const database = request.result;
                if (db) {
                    database.close();
                    resolve(db);
                    return;
                }
                database.onclose = () => lose(database);
                database.onversionchange = () => {
                    database.close();
                    lose(database);
                };
                db = database;
                resolve(database);
            };
            request.onerror = () => reject(request.error);
        });
        const thisOpening = opening;
        opening.catch(() => {}).then(() => { if (opening === thisOpening) opening = null; });
        return opening;
    }

    // Given up on: the next attempt opens the database anew.
    function dropConnection() {
        opening = null;
        if (!db) return;
        const stale = db;
        db = null;
        stale.close();
    }

    function localEntry(path) {
        const stat = statOrNull(path);
        if (!stat) return null;
        if (FS.isDir(stat.mode)) return { timestamp: stat.mtime, mode: stat.mode };
        if (!FS.isFile(stat.mode)) return null;
        const node = FS.lookupPath(path).node;
        // A copy of exactly the file's bytes, not of the larger buffer they sit in.
        return { timestamp: stat.mtime, mode: stat.mode, contents: new Uint8Array(MEMFS.getFileDataAsTypedArray(node)) };
    }

    // One transaction with every name of the batch as it is now; null when it is kept.
    function attempt(batch) {
        return new Promise(resolve => {
            let settled = false;
            let transaction = null;
            const finish = (fault, error) => {
                if (settled) return;
                if (fault) console.warn("storage: not kept: " + (error || fault));
                settled = true;
                clearTimeout(timer);
                resolve(fault);
            };
            const timer = setTimeout(() => {
                try { if (transaction) transaction.abort(); } catch (error) { /* already ended */ }
                dropConnection();
                finish("NOT_ANSWERING");
            }, ATTEMPT_MS);
            connection().then(database => {
                if (settled) return;
                try {
                    transaction = database.transaction(STORE, "readwrite");
                    const store = transaction.objectStore(STORE);
                    for (const change of batch) {
                        const entry = localEntry(change.path);
                        if (entry) store.put(entry, change.path);
                        else store.delete(change.path);
                    }
                } catch (error) {
                    try { if (transaction) transaction.abort(); } catch (ignored) { /* already ended */ }
                    finish(faultOf(error), error);
                    return;
                }
                transaction.oncomplete = () => {
                    for (const change of batch) if (dirty.get(change.path) === change.number) dirty.delete(change.path);
                    if (channel) channel.postMessage({ paths: batch.map(change => change.path) });
                    finish(null);
                };
                transaction.onabort = () => finish(faultOf(transaction.error), transaction.error);
            }, error => finish(faultOf(error), error));
        });
    }

    // Writes back every change so far, one write-back at a time; the fault of the first attempt
    // that failed, or null.
    function writeBack() {
        if (!running) {
            running = (async () => {
                for (;;) {
                    // After a loss, nothing is written before the database has been read.
                    if (recovering) await recovering;
                    // A file still open for writing is written back when it is closed.
                    const batch = [];
                    dirty.forEach((number, path) => { if (!openForWriting(path)) batch.push({ path, number }); });
                    if (batch.length === 0) return null;
                    const fault = await attempt(batch);
                    if (fault) return fault;
                }
            })().finally(() => { running = null; });
        }
        return running;
    }

    // Every change so far kept, or why not, within KEEP_MS. The program (tellLoss) is also told,
    // once, that the database was lost since its last call, though the folder is now written
    // anew: what only the database held is gone.
    async function keep(tellLoss) {
        let timer = 0;
        const late = new Promise(resolve => { timer = setTimeout(() => resolve("NOT_ANSWERING"), KEEP_MS); });
        let fault = await Promise.race([writeBack(), late]);
        clearTimeout(timer);
        if (tellLoss && !fault && lost) fault = "GONE";
        if (tellLoss) lost = false;
        report(fault);
        return fault;
    }

    // Puts a name as the database holds it (entry null: it has none) into the folder, unless
    // this tab changed it and has not kept that yet. Removals come only from another tab's word.
    function apply(path, entry, removals) {
        if (dirty.has(path) || openForWriting(path)) return;
        const local = statOrNull(path);
        applying = true;
        try {
            if (!entry) {
                if (!local || !removals) return;
                if (FS.isDir(local.mode)) FS.rmdir(path);
                else FS.unlink(path);
                return;
            }
            if (local && local.mtime.getTime() === entry.timestamp.getTime()) return;
            if (FS.isDir(entry.mode)) {
                if (!local) FS.mkdirTree(path, entry.mode | OWNER_DIR);
                return;
            }
            if (!FS.isFile(entry.mode)) return;
            const parent = path.slice(0, path.lastIndexOf("/"));
            if (!statOrNull(parent)) FS.mkdirTree(parent);
            if (local && FS.isDir(local.mode)) return;
            FS.writeFile(path, entry.contents);
            original.chmod.call(FS, path, entry.mode | OWNER_FILE);
            FS.utime(path, entry.timestamp.getTime(), entry.timestamp.getTime());
        } catch (error) {
            console.warn("storage: " + path + ": " + error);
        } finally {
            applying = false;
        }
    }

    // Reads the names given (all of the folder's for null) from the database into the folder.
    function load(paths) {
        return connection().then(database => new Promise((resolve, reject) => {
            const transaction = database.transaction(STORE, "readonly");
            const store = transaction.objectStore(STORE);
            const found = new Map();
            if (paths) {
                for (const path of paths) {
                    const request = store.get(path);
                    request.onsuccess = () => found.set(path, request.result || null);
                }
            } else {
                const cursor = store.openCursor();
                cursor.onsuccess = () => {
                    const at = cursor.result;
                    if (!at) return;
                    if (typeof at.key === "string" && inFolder(at.key)) found.set(at.key, at.value);
                    at.continue();
                };
            }
            transaction.oncomplete = () => {
                // Parents before what they hold.
                for (const path of [...found.keys()].sort()) apply(path, found.get(path), paths !== null);
                if (Module.lab && Module.lab.storageChanged) Module.lab.storageChanged();
                resolve(null);
            };
            transaction.onabort = () => reject(transaction.error);
        }));
    }

    function refresh(paths) {
        load(paths).catch(error => console.warn("storage: cannot read the folder: " + error));
    }

    function watchChanges() {
        // A file is always readable and writable by the program itself.
        original.chmod = FS.chmod;
        FS.chmod = function(path, mode, dontFollow) {
            const name = absolute(path);
            let kept = mode;
            const stat = inFolder(name) ? statOrNull(name) : null;
            if (stat) kept |= FS.isDir(stat.mode) ? OWNER_DIR : OWNER_FILE;
            const result = original.chmod.call(this, path, kept, dontFollow);
            changed(name);
            return result;
        };
        original.close = FS.close;
        FS.close = function(stream) {
            const written = (stream.flags & 3) !== 0;
            const path = stream.path;
            const result = original.close.apply(this, arguments);
            if (written && path) changed(path);
            return result;
        };
        original.rename = FS.rename;
        FS.rename = function(oldPath, newPath) {
            const from = absolute(oldPath), to = absolute(newPath);
            const result = original.rename.apply(this, arguments);
            changedTree(to, from);
            return result;
        };
        for (const name of ["unlink", "rmdir", "mkdir"]) {
            original[name] = FS[name];
            FS[name] = function(path) {
                const target = absolute(path);
                const result = original[name].apply(this, arguments);
                changed(target);
                return result;
            };
        }
    }

    // Mounts the folder at path with what the database holds of it; a database that cannot be
    // read leaves it empty, and says so, within ATTEMPT_MS.
    async function mount(path) {
        folder = path;
        FS.mkdirTree(path);
        FS.mount(MEMFS, {}, path);
        watchChanges();
        let timer = 0;
        const late = new Promise(resolve => { timer = setTimeout(() => resolve("NOT_ANSWERING"), ATTEMPT_MS); });
        const fault = await Promise.race([load(null).catch(faultOf), late]);
        clearTimeout(timer);
        if (fault) {
            dropConnection();
            report(fault);
        }
        if (typeof BroadcastChannel !== "undefined") {
            channel = new BroadcastChannel("resonance-folder:" + path);
            channel.onmessage = event => { if (event.data && Array.isArray(event.data.paths)) refresh(event.data.paths); };
        }
        if (typeof window !== "undefined") {
            window.addEventListener("focus", () => refresh(null));
            document.addEventListener("visibilitychange", () => { if (!document.hidden) refresh(null); });
        }
    }

    return { mount, keep, pending: () => dirty.size };
})();
Module.labStorage = labStorage;

// The folder's locks for tabs without the browser's Web Locks (a page served over plain http
// from another machine, which is no secure context). A claim is one readwrite transaction on a
// store of its own, so of two tabs that start at once only one takes a name. A name whose holder
// does not answer over a BroadcastChannel within a moment (a tab closed or crashed without
// letting go) is taken over the same way, and only while that holder still has it. A tab that
// wakes from being frozen and finds a name it held taken by another starts again with its
// session (lab.slotLost), so that two tabs never write one file.
var labSlots = (() => {
    const DB_NAME = "resonance-slots";
    const STORE = "slots";
    const ANSWER_MS = 300;
    const CHANNEL = "resonance-slots";
    // This tab, for as long as it lives.
    const owner = Array.from(crypto.getRandomValues(new Uint32Array(4)), n => n.toString(36)).join("-");
    const held = new Set();
    let database = null;
    let channel = null;

    function open() {
        if (database) return database;
        database = new Promise((resolve, reject) => {
            const request = indexedDB.open(DB_NAME, 1);
            request.onupgradeneeded = () => request.result.createObjectStore(STORE);
            request.onsuccess = () => {
                const db = request.result;
                db.onversionchange = () => db.close();
                db.onclose = () => { database = null; };
                resolve(db);
            };
            request.onerror = () => reject(request.error);
        });
        database.catch(() => { database = null; });
        return database;
    }

    // One transaction: the name becomes this tab's when nobody holds it, or when expected holds
    // it (a holder found gone). Resolves to the holder it found otherwise, or null when taken.
    async function take(name, expected) {
        const db = await open();
        return new Promise((resolve, reject) => {
            const transaction = db.transaction(STORE, "readwrite");
            const store = transaction.objectStore(STORE);
            let found = null;
            const request = store.get(name);
            request.onsuccess = () => {
                const holder = request.result && request.result.owner;
                if (!holder || holder === owner || holder === expected) store.put({ owner, sinceMs: Date.now() }, name);
                else found = holder;
            };
            transaction.oncomplete = () => resolve(found);
            transaction.onabort = () => reject(transaction.error);
        });
    }

    function listen() {
        if (channel || typeof BroadcastChannel === "undefined") return;
        channel = new BroadcastChannel(CHANNEL);
        channel.addEventListener("message", event => {
            const message = event.data || {};
            if (message.ask && held.has(message.ask) && message.holder === owner) channel.postMessage({ alive: message.ask, holder: owner });
        });
    }

    // Whether the holder answers for the name within ANSWER_MS.
    function answers(name, holder) {
        if (!channel) return Promise.resolve(false);
        return new Promise(resolve => {
            const timer = setTimeout(() => { channel.removeEventListener("message", hear); resolve(false); }, ANSWER_MS);
            const hear = event => {
                const message = event.data || {};
                if (message.alive !== name || message.holder !== holder) return;
                clearTimeout(timer);
                channel.removeEventListener("message", hear);
                resolve(true);
            };
            channel.addEventListener("message", hear);
            channel.postMessage({ ask: name, holder });
        });
    }

    // "HELD", "TAKEN" or "UNAVAILABLE" (no IndexedDB).
    async function claim(name) {
        if (held.has(name)) return "HELD";
        listen();
        try {
            for (let attempt = 0; attempt < 3; ++attempt) {
                const holder = await take(name, null);
                if (holder === null) {
                    held.add(name);
                    return "HELD";
                }
                if (await answers(name, holder)) return "TAKEN";
                if ((await take(name, holder)) === null) {
                    held.add(name);
                    return "HELD";
                }
                // Another tab took it over first: ask that one.
            }
            return "TAKEN";
        } catch (error) {
            console.warn("storage: no lock for " + name + ": " + error);
            return "UNAVAILABLE";
        }
    }

    // After the tab was frozen (or hidden in the page cache), the names it holds are checked: one
    // taken over meanwhile is lost to it.
    async function check() {
        if (held.size === 0) return;
        try {
            const db = await open();
            const holders = await new Promise((resolve, reject) => {
                const transaction = db.transaction(STORE, "readonly");
                const store = transaction.objectStore(STORE);
                const found = new Map();
                for (const name of held) store.get(name).onsuccess = event => found.set(name, event.target.result);
                transaction.oncomplete = () => resolve(found);
                transaction.onabort = () => reject(transaction.error);
            });
            const lost = [];
            for (const name of held) {
                const record = holders.get(name);
                if (record && record.owner === owner) continue;
                // A record gone (site data cleared) is this tab's again at once.
                if (!record && (await take(name, null)) === null) continue;
                lost.push(name);
            }
            for (const name of lost) held.delete(name);
            if (lost.length > 0 && Module.lab && Module.lab.slotLost) Module.lab.slotLost(lost);
        } catch (error) {
            console.warn("storage: the locks could not be checked: " + error);
        }
    }

    if (typeof window !== "undefined") {
        document.addEventListener("resume", check);
        window.addEventListener("pageshow", event => { if (event.persisted) check(); });
        document.addEventListener("visibilitychange", () => { if (!document.hidden) check(); });
    }

    return { claim };
})();
Module.labSlots = labSlots;
