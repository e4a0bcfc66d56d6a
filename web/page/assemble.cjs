// Puts the page together: the template with its styles and scripts inlined
// where their marks stand, so that the page is one file that opens from disk.
//
//   node assemble.cjs TEMPLATE OUT NAME=FILE[,FILE...]...
// puts FILE (the files one after the other) where the template says /*@NAME@*/.
"use strict";
const fs = require("fs");

const [template, out, ...parts] = process.argv.slice(2);
if (!out || parts.length === 0) {
  console.error("usage: node assemble.cjs TEMPLATE OUT NAME=FILE[,FILE...]...");
  process.exit(2);
}
let page = fs.readFileSync(template, "utf8");
for (const part of parts) {
  const [name, paths] = part.split("=");
  const mark = `/*@${name}@*/`;
  if (!page.includes(mark)) throw new Error(`${template} has no ${mark}`);
  // Inside an inline script or style, "</script" or "</style" would end it early.
  const text = paths
    .split(",")
    .map((path) => fs.readFileSync(path, "utf8"))
    .join("\n")
    .replace(/<\/(script|style)/gi, "<\\/$1");
  page = page.replace(mark, () => text);
}
fs.writeFileSync(out + ".tmp", page);
fs.renameSync(out + ".tmp", out);
console.log(`${out}: ${(Buffer.byteLength(page) / 1e6).toFixed(2)} MB`);
