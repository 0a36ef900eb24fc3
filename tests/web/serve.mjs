// A static server of the page's folder on a free port of this machine, for the page tests. It
// sends a file's precompressed copy (.br, .gz) to a browser that takes it, as a server set up
// with gzip_static does.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize } from "node:path";

const TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
};

export async function serve(folder) {
    const server = createServer(async (request, response) => {
        const path = new URL(request.url, "http://localhost").pathname;
        const relative = normalize(path === "/" ? "/index.html" : path).replace(/^([/\\])+/, "");
        if (relative.startsWith("..")) {
            response.writeHead(403).end();
            return;
        }
        const type = TYPES[extname(relative)] ?? "application/octet-stream";
        const accepted = String(request.headers["accept-encoding"] ?? "");
        for (const [encoding, suffix] of [["br", ".br"], ["gzip", ".gz"]]) {
            if (!accepted.includes(encoding)) continue;
            try {
                const body = await readFile(join(folder, relative + suffix));
                response.writeHead(200, { "Content-Type": type, "Content-Encoding": encoding, "Vary": "Accept-Encoding" }).end(body);
                return;
            } catch {
                // no compressed copy: the file itself
            }
        }
        try {
            const body = await readFile(join(folder, relative));
            response.writeHead(200, { "Content-Type": type }).end(body);
        } catch {
            response.writeHead(404).end();
        }
    });
    await new Promise(resolve => server.listen(0, "127.0.0.1", resolve));
    return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise(resolve => server.close(resolve)) };
}
