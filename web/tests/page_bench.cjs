// The page's tick rate against the desktop's batch runner on the same
// machine, in one run: each world ticks in headless Chromium at "As fast as
// possible" (picture and all), and in tomvelar-batch; the ratio is the
// page's rate over the batch runner's.
//
//   node page_bench.cjs PAGE TOMVELAR-BATCH [SECONDS]   (default 6)
"use strict";
const path = require("path");
const { execFileSync } = require("child_process");
const { chromium } = require("playwright-core");

const [pagePath, batch, secondsText] = process.argv.slice(2);
const seconds = Number(secondsText || 6);
const worlds = [
  { name: "default world", query: "", args: [] },
  { name: "4464 markets, cell size 2", query: "markets=70000&cell_size=2", args: ["--markets", "70000", "--cell-size", "2"] },
];

// Ticks a second of tomvelar-batch: the run's time over its ticks, less the
// time of a run of 0 ticks (the setup).
function batchRate(args, ticks) {
  const time = (n) => {
    const start = process.hrtime.bigint();
    execFileSync(batch, [...args, "--ticks", String(n), "--summary", "--out", "/dev/null"],
                 { stdio: ["ignore", "ignore", "ignore"] });
    return Number(process.hrtime.bigint() - start) / 1e9;
  };
  return ticks / (time(ticks) - time(0));
}

// The page's ticks a second over `seconds`, as the page counts them.
async function pageRate(page, seconds) {
  const [t0, n0] = await page.evaluate(() => [performance.now(), window.tomvelar.run.ticks()]);
  await page.waitForTimeout(seconds * 1000);
  const [t1, n1] = await page.evaluate(() => [performance.now(), window.tomvelar.run.ticks()]);
  return (n1 - n0) * 1000 / (t1 - t0);
}

(async () => {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
           "--disable-sync", "--no-first-run", "--disable-renderer-backgrounding",
           "--disable-background-timer-throttling"],
  });
  let worst = Infinity;
  for (const world of worlds) {
    const page = await browser.newPage({ viewport: { width: 1200, height: 750 } });
    await page.goto("file://" + path.resolve(pagePath) + "?" + world.query);
    await page.waitForFunction(() => window.tomvelar !== undefined, null, { timeout: 30000 });
    await page.evaluate(() => document.querySelector('[data-speed="fast"]').click());
    await page.waitForTimeout(1500);  // past the first ticks, which move the most
    // Turn about, the best of three each: the machine's other work shows in
    // either, not in the ratio.
    let pageBest = 0;
    let nativeBest = 0;
    for (let round = 0; round < 3; round++) {
      const rate = await pageRate(page, seconds / 3);
      pageBest = Math.max(pageBest, rate);
      nativeBest = Math.max(nativeBest, batchRate(world.args, Math.max(100, Math.round(rate * 2))));
    }
    await page.close();
    const ratio = pageBest / nativeBest;
    worst = Math.min(worst, ratio);
    console.log(`${world.name}: page ${pageBest.toFixed(0)} ticks/s, tomvelar-batch ` +
                `${nativeBest.toFixed(0)} ticks/s, ratio ${ratio.toFixed(2)}`);
  }
  await browser.close();
  console.log(`lowest ratio ${worst.toFixed(2)} (the goal: at least 0.5)`);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
