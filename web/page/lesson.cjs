// Puts the lesson together for the page: lessons/lesson.json with the guide
// (lessons/guide.md made HTML) and every example's run file, as one JSON
// file that the page inlines. The window reads the same files.
//
//   node lesson.cjs LESSONS-FOLDER OUT
"use strict";
const fs = require("fs");
const path = require("path");
const { marked } = require("marked");

const [folder, out] = process.argv.slice(2);
if (!folder || !out) {
  console.error("usage: node lesson.cjs LESSONS-FOLDER OUT");
  process.exit(2);
}
const lesson = JSON.parse(fs.readFileSync(path.join(folder, "lesson.json"), "utf8"));
lesson.guide = marked.parse(fs.readFileSync(path.join(folder, "guide.md"), "utf8"));
lesson.runs = {};
for (const example of lesson.examples)
  lesson.runs[example.file] = fs.readFileSync(path.join(folder, "examples", example.file), "utf8");
fs.writeFileSync(out + ".tmp", JSON.stringify(lesson));
fs.renameSync(out + ".tmp", out);
