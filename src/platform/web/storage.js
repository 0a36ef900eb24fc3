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

    // Closed or deleted under the page (site data cleared, another page deleting the database):
    // whatever this tab has goes back into the database at the next write-back.
    function lose(connection) {
        if (connection !== db) return;
        db = null;
        lost = true;
        changedTree(folder, null);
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
