// The pictures of docs/web.md, made from the page itself in headless
// Chromium (scripts/screenshots.sh).
//
//   node page_shots.cjs PAGE FOLDER
"use strict";
const path = require("path");
const { chromium } = require("playwright-core");

const [pagePath, folder] = process.argv.slice(2);
const url = "file://" + path.resolve(pagePath);

async function shot(browser, name, query, viewport, act, options = {}) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: options.scale || 1,
                                            isMobile: !!options.mobile, hasTouch: !!options.mobile });
  const page = await context.newPage();
  await page.goto(url + query);
  await page.waitForFunction(() => window.tomvelar !== undefined);
  await page.evaluate(act);
  await page.waitForTimeout(600);
  await page.screenshot({ path: path.join(folder, name) });
  await context.close();
}

(async () => {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run"],
  });
  const travel = `(() => { const t = window.tomvelar; t.openExample(t.lesson.examples[3]);
    for (let i = 0; i < 420; i++) t.run.tickOnce(); })()`;
  try {
    await shot(browser, "page.png", "?stopped", { width: 1366, height: 768 },
               `(() => { ${travel}; const t = window.tomvelar; t.actions.plots(); document.querySelector("#lesson .close").click(); })()`);
    await shot(browser, "page-first-start.png", "?stopped", { width: 1366, height: 768 }, "0");
    await shot(browser, "page-guide.png", "?stopped", { width: 1366, height: 768 },
               "window.tomvelar.actions.guide()");
    await shot(browser, "page-example.png", "?stopped", { width: 1366, height: 768 },
               `(() => { ${travel}; const t = window.tomvelar; t.actions.plots(); t.inspector.select(18); t.actions.inspector(); })()`);
    await shot(browser, "page-large.png", "?stopped", { width: 1920, height: 1080 },
               `(() => { ${travel}; window.tomvelar.actions.large(); })()`);
    await shot(browser, "page-phone.png", "?stopped", { width: 390, height: 844 },
               `(() => { ${travel}; window.tomvelar.actions.plots(); })()`, { mobile: true, scale: 2 });
    await shot(browser, "page-phone-side.png", "?stopped", { width: 844, height: 390 },
               `(() => { ${travel}; document.querySelector("#lesson .close").click(); })()`, { mobile: true, scale: 2 });
    await shot(browser, "page-chromebook.png", "?stopped", { width: 1366, height: 768 },
               `(() => { ${travel}; const t = window.tomvelar; t.actions.guide(); })()`);
  } finally {
    await browser.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
