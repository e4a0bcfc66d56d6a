// The pictures of docs/web.md, made from the page itself in headless
// Chromium (scripts/screenshots.sh).
//
//   node page_shots.cjs PAGE FOLDER
"use strict";
const path = require("path");
const { launchChromium } = require("./harness.cjs");

const [pagePath, folder] = process.argv.slice(2);
const url = "file://" + path.resolve(pagePath);

async function shot(browser, name, query, viewport, act, options = {}) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: options.scale || 1,
                                            isMobile: !!options.mobile, hasTouch: !!options.mobile });
  const page = await context.newPage();
  await page.goto(url + query);
  await page.waitForFunction(() => window.tomvelar !== undefined);
  await page.evaluate(act);
  if (options.then) await options.then(page);
  await page.waitForTimeout(600);
  await page.screenshot({ path: path.join(folder, name) });
  await context.close();
}

(async () => {
  const browser = await launchChromium();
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
    // The default map, done, a point under the pointer.
    await shot(browser, "page-map.png", "?stopped", { width: 1600, height: 1000 },
               `(() => { const t = window.tomvelar; document.querySelector("#lesson .close").click();
                 t.actions.map(); t.map.start(); })()`,
               { then: async (page) => {
                 await page.waitForFunction(() => !window.tomvelar.map.busy(), null, { timeout: 120000 });
                 await page.waitForTimeout(300);
                 // The point's world opened and run until it settled, under the pointer.
                 const box = await page.locator("#mapCanvas").boundingBox();
                 const [x, y] = await page.evaluate(() => window.tomvelar.map.centre(15, 20));
                 await page.mouse.click(box.x + x, box.y + y);
                 await page.evaluate(() => { for (let t = 0; t < 20; t++) window.tomvelar.actions.step(); });
                 await page.mouse.move(box.x + x + 1, box.y + y);
               } });
    await shot(browser, "page-chromebook.png", "?stopped", { width: 1366, height: 768 },
               `(() => { ${travel}; const t = window.tomvelar; t.actions.guide(); })()`);
  } finally {
    await browser.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
