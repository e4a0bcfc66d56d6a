// The page's ticks per CPU second against the desktop's batch runner's, in
// one run on the same machine: each world ticks in headless Chromium at "As
// fast as possible" (picture and all), timed by the CPU time of the page's
// main thread, and in tomvelar-batch, timed by the CPU time of its process
// (user and system, every thread). The machine is shared: the two take turns,
// and each keeps the best of five rounds, so that other work shows in
// neither side's best; the ratio is the page's over the batch runner's.
// Then the map: the default map of the default world (1024 worlds, each run
// until it settles) in the page's Web Workers, timed by the CPU time of the
// page's renderer process (every thread, the workers' too), against
// tomvelar-batch --until-settled --outcomes on the same sweep, runs per CPU
// second, by turns, the best of three rounds each.
//
//   node page_bench.cjs PAGE TOMVELAR-BATCH [SECONDS]   (default 10)
"use strict";
const path = require("path");
const { spawnSync } = require("child_process");
const { launchChromium } = require("./harness.cjs");

const [pagePath, batch, secondsText] = process.argv.slice(2);
const seconds = Number(secondsText || 10);
const kRounds = 5;
const worlds = [
  { name: "default world", query: "", args: [] },
  { name: "4464 markets, cell size 2", query: "markets=70000&cell_size=2", args: ["--markets", "70000", "--cell-size", "2"] },
];

// CPU seconds (user and system, every thread) of one run of tomvelar-batch.
function batchCpu(args) {
  const run = spawnSync("bash", ["-c", 'TIMEFORMAT="%U %S"; time "$0" "$@" >/dev/null 2>&1', batch, ...args],
                        { encoding: "utf8" });
  const [user, system] = run.stderr.trim().split(/\s+/).map(Number);
  return user + system;
}

// Ticks per CPU second of tomvelar-batch: the run's CPU time over its
// ticks, less the CPU time of a run of 0 ticks (the setup).
function batchRate(args, ticks) {
  const cpu = (n) => batchCpu([...args, "--ticks", String(n), "--summary", "--out", "/dev/null"]);
  return ticks / Math.max(cpu(ticks) - cpu(0), 1e-3);
}

// The page's ticks per CPU second of its main thread over `seconds`.
async function pageRate(page, metrics, seconds) {
  const cpu = async () => (await metrics.send("Performance.getMetrics")).metrics
    .find((m) => m.name === "ThreadTime").value;
  const [c0, n0] = [await cpu(), await page.evaluate(() => window.tomvelar.run.ticks())];
  await page.waitForTimeout(seconds * 1000);
  const [c1, n1] = [await cpu(), await page.evaluate(() => window.tomvelar.run.ticks())];
  return (n1 - n0) / (c1 - c0);
}

// CPU seconds of the browser's renderer processes so far.
async function rendererCpu(cdp) {
  const { processInfo } = await cdp.send("SystemInfo.getProcessInfo");
  return processInfo.filter((p) => p.type === "renderer").reduce((sum, p) => sum + p.cpuTime, 0);
}

async function mapBench(browser) {
  const cdp = await browser.newBrowserCDPSession();
  const page = await browser.newPage({ viewport: { width: 1366, height: 800 } });
  await page.goto("file://" + path.resolve(pagePath) + "?stopped");
  await page.waitForFunction(() => window.tomvelar !== undefined, null, { timeout: 30000 });
  await page.evaluate(() => window.tomvelar.actions.map());
  const map = async () => {
    await page.evaluate(() => window.tomvelar.map.start());
    await page.waitForFunction(() => !window.tomvelar.map.busy(), null, { timeout: 300000, polling: 50 });
    return page.evaluate(() => ({ runs: window.tomvelar.map.pageMap.runs(), seconds: window.tomvelar.map.seconds(),
                                  workers: window.tomvelar.map.workers,
                                  command: window.tomvelar.map.pageMap.command() }));
  };
  const first = await map();  // the workers start and load the module once
  const args = first.command.split(" ").slice(1);
  args[args.length - 1] = "/dev/null";
  let pageBest = 0;
  let batchBest = 0;
  let seconds = Infinity;
  for (let round = 0; round < 3; round++) {
    const before = await rendererCpu(cdp);
    const done = await map();
    pageBest = Math.max(pageBest, done.runs / Math.max(await rendererCpu(cdp) - before, 1e-3));
    seconds = Math.min(seconds, done.seconds);
    batchBest = Math.max(batchBest, done.runs / Math.max(batchCpu([...args, "--jobs", "2"]), 1e-3));
  }
  await page.close();
  console.log(`map of ${first.runs} worlds: page ${pageBest.toFixed(0)} runs per CPU second ` +
              `(${first.workers} workers, ${seconds.toFixed(2)} s), tomvelar-batch ${batchBest.toFixed(0)}, ` +
              `ratio ${(pageBest / batchBest).toFixed(2)} (the goal: at least 0.4)`);
}

(async () => {
  const browser = await launchChromium(["--disable-renderer-backgrounding",
                                         "--disable-background-timer-throttling"]);
  let worst = Infinity;
  for (const world of worlds) {
    const page = await browser.newPage({ viewport: { width: 1200, height: 750 } });
    await page.goto("file://" + path.resolve(pagePath) + "?" + world.query);
    await page.waitForFunction(() => window.tomvelar !== undefined, null, { timeout: 30000 });
    const metrics = await page.context().newCDPSession(page);
    await metrics.send("Performance.enable", { timeDomain: "threadTicks" });
    await page.evaluate(() => document.querySelector('[data-speed="fast"]').click());
    await page.waitForTimeout(1500);  // past the first ticks, which move the most
    let pageBest = 0;
    let nativeBest = 0;
    for (let round = 0; round < kRounds; round++) {
      const rate = await pageRate(page, metrics, seconds / kRounds);
      pageBest = Math.max(pageBest, rate);
      nativeBest = Math.max(nativeBest, batchRate(world.args, Math.max(100, Math.round(rate * seconds / kRounds))));
    }
    await page.close();
    const ratio = pageBest / nativeBest;
    worst = Math.min(worst, ratio);
    console.log(`${world.name}: page ${pageBest.toFixed(0)} ticks per CPU second, tomvelar-batch ` +
                `${nativeBest.toFixed(0)}, ratio ${ratio.toFixed(2)}`);
  }
  console.log(`lowest ratio ${worst.toFixed(2)} (the goal: at least 0.5)`);
  await mapBench(browser);
  await browser.close();
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
