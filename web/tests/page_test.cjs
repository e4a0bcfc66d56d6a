// The page in headless Chromium, opened from disk as a student opens it:
// the form at its design places, ticking from the start, its controls and
// messages working as on the desktop.
//
//   node page_test.cjs PAGE [SCREENSHOT]
"use strict";
const path = require("path");
const { chromium } = require("playwright-core");

const [pagePath, screenshot] = process.argv.slice(2);
let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok" : "FAILED"}: ${what}`);
  if (!ok) failures += 1;
}

(async () => {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run"],
  });
  try {
    const page = await browser.newPage({ viewport: { width: 1000, height: 700 } });
    const errors = [];
    page.on("pageerror", (error) => errors.push(String(error)));
    await page.goto("file://" + path.resolve(pagePath));
    await page.waitForFunction(() => window.tomvelarPage !== undefined, null, { timeout: 20000 });

    // Every control where the form puts it, relative to its parent.
    const placed = await page.evaluate(() => {
      const controls = JSON.parse(window.tomvelarPage.controls());
      const wrong = [];
      for (const control of controls.slice(1)) {
        const element = document.querySelector(`[data-name="${control.name}"]`);
        if (!element) { wrong.push(`${control.name} missing`); continue; }
        if (element.offsetLeft !== control.left || element.offsetTop !== control.top ||
            element.offsetWidth !== control.width || element.offsetHeight !== control.height)
          wrong.push(`${control.name} at ${element.offsetLeft},${element.offsetTop} ` +
                     `${element.offsetWidth}x${element.offsetHeight}`);
      }
      return { count: controls.length - 1, wrong };
    });
    check(placed.count >= 25 && placed.wrong.length === 0,
          `${placed.count} controls at their design places ${placed.wrong.join("; ")}`);

    // It ticks from the start, at about the timer's period.
    const first = await page.evaluate(() => window.tomvelarPage.ticks());
    await page.waitForTimeout(1000);
    const second = await page.evaluate(() => window.tomvelarPage.ticks());
    check(second - first > 200, `ticks from the start: ${second - first} in a second`);
    const steps = await page.textContent('[data-name="lbl_Steps"]');
    check(/^\d+$/.test(steps), `the timesteps box counts: ${steps}`);

    // start / stop stops it; a bad count gets the form's message and keeps the run.
    await page.click('[data-name="B_stop"]');
    const stopped = await page.evaluate(() => window.tomvelarPage.ticks());
    await page.waitForTimeout(200);
    check(await page.evaluate(() => window.tomvelarPage.ticks()) === stopped, "start / stop stops");
    await page.fill('[data-name="Edit_anzAg"]', "0");
    await page.click('[data-name="B_setup"]');
    const message = await page.textContent("#message span");
    check(message.startsWith("number of markets: must be at least 1, not 0"), `message: ${message}`);
    check(await page.evaluate(() => window.tomvelarPage.ticks()) === stopped, "the run is kept");
    await page.click("#message button");

    // The scroll bar's keys: a large change, and the label as the form writes it.
    await page.focus('[data-name="SB_Skalen"] input');
    await page.keyboard.press("PageDown");
    check(await page.textContent('[data-name="Lbl_Skalen"]') === "1.01", "Page Down moves the scale bar by its large change");
    await page.click('[data-name="SB_Skalen"] button:last-child');
    check(await page.textContent('[data-name="Lbl_Skalen"]') === "1.011", "its arrow moves it by its small change");

    await page.fill('[data-name="Edit_anzAg"]', "40");
    await page.click('[data-name="B_setup"]');
    await page.click('[data-name="B_stop"]');
    await page.waitForTimeout(500);
    check(errors.length === 0, `no script errors ${errors.join("; ")}`);
    if (screenshot) await page.screenshot({ path: screenshot });
  } finally {
    await browser.close();
  }
  process.exit(failures === 0 ? 0 : 1);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
