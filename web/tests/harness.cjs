// What the page's tests share: Chromium as they start it, a check that
// prints each result and counts the failures, and the run of a test's parts
// in one browser, ending with the status the failures give.
"use strict";
const { chromium } = require("playwright-core");

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok" : "FAILED"}: ${what}`);
  if (!ok) failures += 1;
}

// Debian's Chromium (or CHROMIUM), headless, with `args` besides the usual.
function launchChromium(args = []) {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run", ...args],
  });
}

// A new page at `address` with `options` (its viewport, downloads), once the
// page's script is up: its script errors fail the test, and saves go as
// downloads (headless Chromium's file dialog would refuse them).
async function openPage(browser, address, options) {
  const page = await browser.newPage({ acceptDownloads: true, ...options });
  page.on("pageerror", (error) => check(false, `script error: ${error}`));
  await page.addInitScript(() => {
    delete Window.prototype.showSaveFilePicker;
    delete window.showSaveFilePicker;
  });
  await page.goto(address);
  await page.waitForFunction(() => window.tomvelar !== undefined, null, { timeout: 20000 });
  return page;
}

// Runs each part with the browser, one after another; exits 0 when every
// check held, 1 otherwise or when a part threw.
function runParts(...parts) {
  (async () => {
    const browser = await launchChromium();
    try {
      for (const part of parts) await part(browser);
    } finally {
      await browser.close();
    }
    process.exit(failures === 0 ? 0 : 1);
  })().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}

module.exports = { check, launchChromium, openPage, runParts, failures: () => failures };
