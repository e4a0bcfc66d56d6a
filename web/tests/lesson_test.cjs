// The page teaches what the window teaches, from the same lesson (lessons/):
// every tooltip is the lesson's, F1 opens the guide beside the form, each
// example opens at its speed and state and replays to the batch runner's
// cells, the large picture is a whole scale of the frame, the calm picture
// holds a swinging map, marker labels stand clear of each other, and a
// saved plot's fonts fall back to a generic family.
//
//   node lesson_test.cjs PAGE TOMVELAR-BATCH LESSONS-FOLDER
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const { check, openPage, runParts } = require("./harness.cjs");

const [pagePath, batch, lessons] = process.argv.slice(2);
const lesson = JSON.parse(fs.readFileSync(path.join(lessons, "lesson.json"), "utf8"));
const url = "file://" + path.resolve(pagePath);

const open = (browser, query, viewport = { width: 1366, height: 768 }) =>
  openPage(browser, url + query, { viewport });
const boxesMeet = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

// Every title on the page is one of the lesson's texts; every control of
// the form and every command has one.
async function tooltips(browser) {
  const page = await open(browser, "?stopped");
  const texts = new Set([lesson.hint.text, ...Object.values(lesson.commands),
                         ...lesson.controls.map((c) => c.tip), ...lesson.examples.map((e) => e.shows),
                         ...lesson.measures.map((m) => `${m.meaning} ${lesson.charts.use}`), lesson.charts.use,
                         ...Object.values(lesson.spin).flat()]);
  const titles = await page.evaluate(() => [...document.querySelectorAll("[title]")]
    .filter((e) => !e.closest(".share"))  // a bar's share is data, not a sentence
    .map((e) => [e.dataset.name || e.dataset.do || e.tagName, e.title]));
  const foreign = titles.filter(([, title]) => !texts.has(title));
  check(foreign.length === 0, `every tooltip is the lesson's ${JSON.stringify(foreign)}`);
  const untitled = await page.evaluate(() => {
    const controls = JSON.parse(window.tomvelar.form.controls()).slice(1);
    // A spin button's arrows have a tooltip each.
    const titled = (e) => e.title || [...e.querySelectorAll("button")].some((b) => b.title);
    return controls.filter((c) => !titled(document.querySelector(`[data-name="${c.name}"]`))).map((c) => c.name)
      .concat([...document.querySelectorAll("[data-do]")].filter((e) => !e.title).map((e) => e.dataset.do));
  });
  check(untitled.length === 0, `every control and command has a tooltip ${untitled.join(", ")}`);
  await page.close();
}

// F1 opens How the model works beside the form, never over it; its
// pictures are drawn by the module.
async function guide(browser) {
  for (const viewport of [{ width: 1366, height: 768 }, { width: 1920, height: 1080 }]) {
    const page = await open(browser, "?stopped", viewport);
    await page.keyboard.press("F1");
    await page.waitForSelector("#guide:not([hidden])");
    const panel = await page.$eval("#guide", (e) => e.getBoundingClientRect().toJSON());
    const form = await page.$eval('[data-name="Panel1"]', (e) => e.getBoundingClientRect().toJSON());
    const headings = await page.$$eval("#guide h2", (hs) => hs.map((h) => h.textContent));
    const pictures = await page.$$eval("#guide img", (is) => is.map((i) => [i.src.slice(0, 22), i.naturalWidth]));
    check(!boxesMeet(panel, form) && headings.includes("Questions for a class") &&
          pictures.length >= 6 && pictures.every(([src, w]) => src === "data:image/png;base64," && w === 160),
          `F1 at ${viewport.width} × ${viewport.height}: the guide beside the form, ${headings.length} sections, ` +
          `${pictures.length} pictures`);
    await page.close();
  }
}

// Each example from the Examples menu: its speed, stopped or running, its
// note with its buttons; stopped and stepped, the batch runner's cells.
async function examples(browser) {
  const page = await open(browser, "?stopped");
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "tomvelar-lesson-"));
  for (const [i, example] of lesson.examples.entries()) {
    await page.click("text=Examples");
    await page.click(`#examplesMenu li:nth-child(${i + 1}) button`);
    const state = await page.evaluate(() => ({
      speed: String(window.tomvelar.state().speed), running: window.tomvelar.run.timerEnabled(),
      note: document.querySelector("#lesson p").textContent,
      buttons: [...document.querySelectorAll("#lesson .buttons button")].map((b) => b.textContent),
    }));
    const labels = example.actions.map((a) => lesson.actions[a].replace("{tick}", String(example.watch)));
    const ticks = Math.max(example.watch + 3, 5);
    const cells = await page.evaluate((n) => {
      const t = window.tomvelar;
      if (t.run.timerEnabled()) t.actions.startStop();
      // Replayed from a new setup: the ticks from 0.
      while (t.run.ticks() < n) t.run.tickOnce();
      return t.run.cells();
    }, ticks);
    const runFile = path.join(folder, example.file);
    fs.writeFileSync(runFile, fs.readFileSync(path.join(lessons, "examples", example.file)));
    const expected = execFileSync(batch, ["--schedule", runFile, "--ticks", String(ticks), "--out", "/dev/null",
                                          "--cells", "-"]).toString();
    check(state.speed === example.speed && state.running === !example.stopped &&
          state.note.includes(example.notice) && JSON.stringify(state.buttons) === JSON.stringify(labels) &&
          cells === expected,
          `${example.title}: speed ${state.speed}, ${state.running ? "running" : "stopped"}, its note, ` +
          `${state.buttons.length} buttons, the batch runner's cells after ${ticks} ticks`);
  }
  // Run to the tick to watch: there it stops.
  await page.evaluate(() => window.tomvelar.openExample(window.tomvelar.lesson.examples[5]));
  await page.click("#lesson .buttons button:first-child");
  await page.waitForFunction((w) => window.tomvelar.run.ticks() >= w, lesson.examples[5].watch);
  await page.waitForTimeout(200);
  check(await page.evaluate(() => window.tomvelar.run.ticks()) === lesson.examples[5].watch,
        `${lesson.actions.runTo.replace("{tick}", lesson.examples[5].watch)} stops there`);
  fs.rmSync(folder, { recursive: true });
  await page.close();
}

// The large picture at 1920 × 1080: the frame at a whole scale, pixel for
// pixel, with the tick and the settings below.
async function largePicture(browser) {
  const page = await open(browser, "?stopped&markets=30&seed=3", { width: 1920, height: 1080 });
  await page.evaluate(() => { for (let t = 0; t < 12; t++) window.tomvelar.actions.step(); });
  await page.keyboard.press("Control+l");
  await page.waitForSelector("#large:not([hidden])");
  await page.waitForTimeout(200);
  const result = await page.evaluate(() => {
    const canvas = document.querySelector("#large canvas");
    const k = canvas.width / 404;
    const big = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const t = window.tomvelar;
    const small = new Uint8Array(t.module.HEAPU8.buffer, t.views.picture(), 404 * 404 * 4);
    let same = Number.isInteger(k) && canvas.height === 404 * k;
    for (let y = 0; y < 404 * k && same; y++)
      for (let x = 0; x < 404 * k && same; x++) {
        const a = (y * 404 * k + x) * 4;
        const b = (Math.floor(y / k) * 404 + Math.floor(x / k)) * 4;
        same = big[a] === small[b] && big[a + 1] === small[b + 1] && big[a + 2] === small[b + 2];
      }
    const box = canvas.getBoundingClientRect();
    return { k, same, caption: document.querySelector("#large .caption").textContent,
             inside: box.right <= innerWidth && box.bottom <= innerHeight };
  });
  check(result.k === 2 && result.same && result.inside &&
        result.caption.startsWith("tick 11 \u00b7 markets 30, cell size 6, seed 3"),
        `the large picture is the frame at ${result.k} times, pixel for pixel: ${result.caption}`);
  await page.keyboard.press("Escape");
  check(await page.isHidden("#large"), "Escape closes it");
  await page.close();
}

// A swinging world at the designed speed: the calm picture turns itself on,
// says so, and shows at most three pictures a second.
async function calmPicture(browser) {
  const page = await open(browser, "?stopped");
  await page.evaluate(() => window.tomvelar.openExample(window.tomvelar.lesson.examples[1]));
  await page.evaluate(() => { window.tomvelar.doAction("speed-designed"); });
  await page.waitForFunction(() => window.tomvelar.views.calm(), null, { timeout: 10000 });
  const note = await page.textContent("#lesson p");
  const before = await page.evaluate(() => [window.tomvelar.state().pictureDraws, window.tomvelar.run.ticks()]);
  await page.waitForTimeout(2000);
  const after = await page.evaluate(() => [window.tomvelar.state().pictureDraws, window.tomvelar.run.ticks()]);
  const pictures = after[0] - before[0];
  check(note === lesson.notes.calmOn && pictures <= 7 && after[1] - before[1] > 100,
        `calm on by itself: ${pictures} pictures in 2 s over ${after[1] - before[1]} ticks`);
  await page.close();
}

// On the travel example with three more changes soon after its own, the
// marks' labels stand beside their own lines, within the plot, apart.
async function markerLabels(browser) {
  const page = await open(browser, "?stopped&plots");
  const charts = await page.evaluate(async () => {
    const t = window.tomvelar;
    t.openExample(t.lesson.examples[3]);
    for (let i = 0; i < 330; i++) {
      if (i === 310) t.form.setPosition("SB_Skalen", 140);
      if (i === 318) t.form.setPosition("SB_ProdKost", 120);
      if (i === 326) t.form.setPosition("SB_Skalen", 130);
      t.run.tickOnce();
    }
    t.plots.refresh(true);
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50)));
    return t.plots.charts.map((c) => ({ labels: c.markerLabels(), marks: c.markers().length,
                                        box: { left: c.chart.bbox.left / devicePixelRatio,
                                               right: (c.chart.bbox.left + c.chart.bbox.width) / devicePixelRatio } }));
  });
  let sound = charts.every((c) => c.marks === 4 && c.labels.some((l) => l.index === 3));
  for (const { labels, box } of charts)
    for (const a of labels) {
      sound = sound && a.left >= box.left && a.right <= box.right &&
              Math.min(Math.abs(a.left - a.line), Math.abs(a.right - a.line)) <= 4;
      for (const b of labels)
        if (a !== b && a.top === b.top) sound = sound && (a.right <= b.left || b.right <= a.left);
    }
  check(sound, `marker labels beside their lines and apart: ${charts.map((c) => c.labels.length).join(", ")} shown`);
  await page.close();
}

// Save plot as SVG names generic font families only.
async function savedPlot(browser) {
  const page = await browser.newPage({ viewport: { width: 1366, height: 768 }, acceptDownloads: true });
  await page.addInitScript(() => {
    delete Window.prototype.showSaveFilePicker;
    delete window.showSaveFilePicker;
  });
  await page.goto(url + "?stopped&plots");
  await page.waitForFunction(() => window.tomvelar !== undefined);
  await page.evaluate(() => { for (let t = 0; t < 20; t++) window.tomvelar.actions.step(); });
  const [download] = await Promise.all([page.waitForEvent("download"),
                                        page.evaluate(() => window.tomvelar.actions.savePlotSvg())]);
  const file = path.join(os.tmpdir(), `tomvelar-plots-${process.pid}.svg`);
  await download.saveAs(file);
  const svg = fs.readFileSync(file, "utf8");
  const families = [...svg.matchAll(/font-family="([^"]*)"/g)].map((m) => m[1]);
  check(svg.includes("<svg") && families.length > 0 && families.every((f) => /(^|, )sans-serif$/.test(f)) &&
        svg.includes("<desc>Tomvelar: markets 10"),
        `Save plot as SVG: fonts ${[...new Set(families)].join("; ")}`);
  fs.rmSync(file);
  await page.close();
}

runParts(tooltips, guide, examples, largePicture, calmPicture, markerLabels, savedPlot);
