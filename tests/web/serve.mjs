// A static server of the page's folder on a free port of this machine, for the page tests.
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
        try {
            const body = await readFile(join(folder, relative));
            response.writeHead(200, { "Content-Type": TYPES[extname(relative)] ?? "application/octet-stream" }).end(body);
        } catch {
            response.writeHead(404).end();
        }
    });
    await new Promise(resolve => server.listen(0, "127.0.0.1", resolve));
    return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise(resolve => server.close(resolve)) };
}
