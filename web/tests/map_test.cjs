// The page's map of where worlds end up: computed in Web Workers to the
// outcome table tomvelar-batch writes for the same sweep; a click on a point
// opens the world whose cells are the batch runner's; a link opens the same
// map; what cannot be made says why; the map data saves whole, and Cancel
// stops the workers while the form runs on.
//
//   node map_test.cjs PAGE TOMVELAR-BATCH
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const { check, openPage, runParts } = require("./harness.cjs");

const [pagePath, batch] = process.argv.slice(2);
const url = "file://" + path.resolve(pagePath);
const world = "markets=12&cell_size=8&seed=5&prod_cost=60";
const small = { x: { setting: "scale", from: "1", to: "1.3", step: "0.1" },
                y: { setting: "travel_rate", from: "0.02", to: "0.1", step: "0.04" },
                seeds: 2, ticks: 300, colour: "hhi" };

const open = (browser, query) => openPage(browser, url + query, { viewport: { width: 1366, height: 800 } });
const mapped = (page) => page.waitForFunction(() => !window.tomvelar.map.busy(), null, { timeout: 60000 });
// What the batch runner writes for a copied command (its file standard output).
function batchSays(command) {
  const words = command.split(" ").slice(1);
  words[words.length - 1] = "-";
  return execFileSync(batch, words).toString();
}

async function mapAndClick(browser) {
  const page = await open(browser, `?stopped&${world}`);
  await page.evaluate((request) => {
    window.tomvelar.actions.map();
    window.tomvelar.map.show(request);
  }, small);
  await page.click("#mapGo");
  await mapped(page);
  const state = await page.evaluate(() => {
    const m = window.tomvelar.map.pageMap;
    return { table: m.table(), command: m.command(), runs: m.runs(), note: document.getElementById("mapNote").textContent,
             pixels: Array.from(m.pixels("hhi")), link: m.link() };
  });
  check(state.runs === 24 && state.table === batchSays(state.command) && state.note.includes("24"),
        `the map's ${state.runs} worlds are the batch runner's outcome table (${state.command})`);
  const grey = [];
  for (let k = 0; k < state.pixels.length; k += 4)
    if (state.pixels[k] === 190 && state.pixels[k + 1] === 190) grey.push(k / 4);
  check(grey.length === 0, `every point coloured (${grey.length} grey)`);

  const [download] = await Promise.all([page.waitForEvent("download"),
                                        page.evaluate(() => window.tomvelar.actions.saveMapData())]);
  const file = path.join(os.tmpdir(), `tomvelar-map-${process.pid}.csv`);
  await download.saveAs(file);
  check(fs.readFileSync(file, "utf8") === state.table, "Save map data writes the outcome table");
  fs.rmSync(file);
  const svg = await page.evaluate(() => window.tomvelar.map.svg());
  check(svg.includes("<svg") && (svg.match(/<rect /g) || []).length >= 12 && svg.includes("--until-settled"),
        "the map as SVG: its squares, its legend, the command as its caption");

  // A click on scale 1.2, travel rate 0.06 opens its first seed's world, stopped.
  await page.evaluate(() => window.tomvelar.actions.startStop());
  const box = await page.locator("#mapCanvas").boundingBox();
  const point = await page.evaluate(() => window.tomvelar.map.centre(2, 1));
  {
    await page.mouse.click(box.x + point[0], box.y + point[1]);
    const cells = await page.evaluate(() => {
      const t = window.tomvelar;
      const opened = { running: t.run.timerEnabled(), ticks: t.run.ticks() };
      while (t.run.ticks() < 6) t.run.tickOnce();
      return { ...opened, cells: t.run.cells() };
    });
    const expected = execFileSync(batch, ["--markets", "12", "--cell-size", "8", "--seed", "5", "--prod-cost", "60",
                                          "--scale", "1.2", "--travel-rate", "0.06", "--ticks", "6",
                                          "--out", "/dev/null", "--cells", "-"]).toString();
    check(!cells.running && cells.ticks === 0 && cells.cells === expected,
          "a click opens the point's world stopped, and it runs to the batch runner's cells");
  }
  await page.close();

  // The map's link opens the page at its world with the same map.
  const linked = await open(browser, `?stopped&${state.link}`);
  await mapped(linked);
  const again = await linked.evaluate(() => ({ table: window.tomvelar.map.pageMap.table(),
                                               shown: !document.getElementById("map").hidden }));
  check(again.shown && again.table === state.table, `the map's link opens the same map (?${state.link})`);
  await linked.close();
}

async function refusalsAndCancel(browser) {
  const page = await open(browser, "?markets=300&cell_size=1");
  await page.evaluate(() => window.tomvelar.actions.map());
  const bad = [
    [{ ...small, y: { ...small.x } }, "same setting"],
    [{ ...small, x: { ...small.x, step: "0" } }, "scale"],
    [{ ...small, x: { ...small.x, to: "x" } }, "1:x:0.1"],
    [{ ...small, x: { setting: "markets", from: "1", to: "2000", step: "1" },
       y: { setting: "cell_size", from: "1", to: "1000", step: "1" } }, "1000000"],
  ];
  for (const [request, said] of bad) {
    const note = await page.evaluate((r) => {
      window.tomvelar.map.show(r);
      const started = window.tomvelar.map.start();
      return { started, note: document.getElementById("mapNote").textContent };
    }, request);
    check(!note.started && note.note.includes(said), `refused, saying ${JSON.stringify(said)}: ${note.note}`);
  }
  // Many slow worlds: cancelled while the form ticks on.
  await page.evaluate((r) => {
    window.tomvelar.map.show({ ...r, x: { setting: "scale", from: "1.01", to: "1.1", step: "0.01" },
                               y: { setting: "travel_rate", from: "0.01", to: "0.1", step: "0.01" } });
    window.tomvelar.map.start();
  }, small);
  const before = await page.evaluate(() => window.tomvelar.run.ticks());
  await page.waitForFunction((t) => window.tomvelar.run.ticks() > t + 3, before, { timeout: 20000 });
  const cancelled = await page.evaluate(() => {
    const m = window.tomvelar.map;
    const busy = m.busy();
    document.getElementById("mapGo").click();
    return { busy, after: m.busy(), note: document.getElementById("mapNote").textContent,
             done: m.pageMap.done(), runs: m.pageMap.runs(), table: m.pageMap.table() };
  });
  check(cancelled.busy && !cancelled.after && cancelled.note.startsWith("Cancelled") &&
        cancelled.done < cancelled.runs && cancelled.table === "",
        `Cancel while the form ticks: ${cancelled.note}`);
  const said = await page.evaluate(() => {
    window.tomvelar.actions.saveMapData();
    return document.getElementById("messageText").textContent;
  });
  check(said.includes("not done"), `no data to save from a cancelled map: ${said}`);
  await page.close();

  const wrong = await open(browser, "?map=scale:1:2,hhi");
  const message = await wrong.evaluate(() => document.getElementById("messageText").textContent);
  check(message.startsWith("map: ") && message.includes("without the map"), `a link's map that is none: ${message}`);
  await wrong.close();
}

runParts(mapAndClick, refusalsAndCancel);
