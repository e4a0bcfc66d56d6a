// Puts the page together: the template with its styles, the module and the
// script inlined, so that the page is one file that opens from disk.
//
//   node assemble.cjs TEMPLATE CSS MODULE SCRIPT OUT
"use strict";
const fs = require("fs");

const [template, css, moduleScript, script, out] = process.argv.slice(2);
if (!out) {
  console.error("usage: node assemble.cjs TEMPLATE CSS MODULE SCRIPT OUT");
  process.exit(2);
}
// Inside an inline script, "</script" would end it early.
const inline = (path) => fs.readFileSync(path, "utf8").replace(/<\/(script)/gi, "<\\/$1");
const parts = { "/*@CSS@*/": fs.readFileSync(css, "utf8"), "/*@MODULE@*/": inline(moduleScript), "/*@SCRIPT@*/": inline(script) };
let page = fs.readFileSync(template, "utf8");
for (const [mark, text] of Object.entries(parts)) {
  if (!page.includes(mark)) throw new Error(`${template} has no ${mark}`);
  page = page.replace(mark, () => text);
}
fs.writeFileSync(out + ".tmp", page);
fs.renameSync(out + ".tmp", out);
console.log(`${out}: ${(page.length / 1e6).toFixed(2)} MB`);
