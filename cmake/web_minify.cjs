// Minifies a script of the page in place with terser (Debian's node-terser): comments and
// spaces out, local names shortened; the names other scripts and the program use are kept.
// Usage: node web_minify.cjs TERSER_BUNDLE FILE.js
"use strict";
const fs = require("fs");
const path = require("path");
const [bundle, file] = process.argv.slice(2);
// Debian's Node.js packages find each other in the folder that holds them all (/usr/share/nodejs).
process.env.NODE_PATH = [path.resolve(path.dirname(bundle), "../.."), process.env.NODE_PATH].filter(Boolean).join(path.delimiter);
require("module").Module._initPaths();
const { minify } = require(bundle);
minify(fs.readFileSync(file, "utf8"), { compress: { passes: 2 }, mangle: true, format: { comments: false } }).then(result => {
    fs.writeFileSync(file + ".part", result.code);
    fs.renameSync(file + ".part", file);
}).catch(error => {
    console.error(`${file}: ${error.message}`);
    process.exit(1);
});
