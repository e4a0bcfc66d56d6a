// The page for every student, in headless Chromium: every screen from a
// phone to a Chromebook shows the whole form and the whole picture, the
// keyboard goes as on the desktop, a screen reader finds every control by
// its name (axe-core finds nothing serious), touch targets are large enough,
// the page answers at once with the largest world, and links are read as
// run files are.
//
//   node access_test.cjs PAGE
"use strict";
const path = require("path");
const { check, runParts } = require("./harness.cjs");
const { default: AxeBuilder } = require("@axe-core/playwright");

const [pagePath] = process.argv.slice(2);
const url = "file://" + path.resolve(pagePath);

async function open(browser, query, viewport = { width: 1366, height: 768 }, options = {}) {
  const context = await browser.newContext({ viewport, ...options });
  const page = await context.newPage();
  page.on("pageerror", (error) => check(false, `script error: ${error}`));
  await page.goto(url + query);
  await page.waitForFunction(() => window.tomvelar !== undefined, null, { timeout: 20000 });
  return page;
}

// Each screen shows the whole form and the whole picture: the panel never
// starts left of the area's edge, and every control, scrolled into view,
// lies whole inside the viewport; the picture on screen is the frame.
async function screens(browser) {
  const screens = [
    ["phone", { width: 390, height: 844 }, { isMobile: true, hasTouch: true }],
    ["phone on its side", { width: 844, height: 390 }, { isMobile: true, hasTouch: true }],
    ["tablet with the Plots", { width: 1024, height: 768 }, {}],
    ["Chromebook with the Inspector", { width: 1366, height: 768 }, {}],
  ];
  for (const [name, viewport, options] of screens) {
    const page = await open(browser, "?stopped&seed=5", viewport, options);
    await page.evaluate((n) => {
      const t = window.tomvelar;
      for (let i = 0; i < 20; i++) t.actions.step();
      if (n.includes("Plots")) t.actions.plots();
      if (n.includes("Inspector")) t.actions.inspector();
    }, name);
    const names = await page.evaluate(() => JSON.parse(window.tomvelar.form.controls()).slice(1).map((c) => c.name));
    const left = await page.$eval('[data-name="Panel1"]', (e) => e.offsetLeft);
    const cut = [];
    for (const control of names) {
      const whole = await page.$eval(`[data-name="${control}"]`, (e) => {
        e.scrollIntoView({ block: "nearest", inline: "nearest" });
        const box = e.getBoundingClientRect();
        return box.left >= 0 && box.top >= 0 && box.right <= innerWidth && box.bottom <= innerHeight;
      });
      if (!whole) cut.push(control);
    }
    // The picture as the browser shows it is the module's frame, pixel for
    // pixel (where the page is shown at its size; zoomed out, its canvas).
    const canvas = await page.$('[data-name="DisplayImage"]');
    await canvas.scrollIntoViewIfNeeded();
    const scale = await page.evaluate(() => visualViewport.scale);
    const shot = scale === 1 ? (await canvas.screenshot()).toString("base64")
      : await page.evaluate(() => document.querySelector('[data-name="DisplayImage"]').toDataURL().slice(22));
    const same = await page.evaluate(async (png) => {
      const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
      const image = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
      const off = new OffscreenCanvas(image.width, image.height);
      off.getContext("2d").drawImage(image, 0, 0);
      const shown = off.getContext("2d").getImageData(0, 0, image.width, image.height).data;
      const t = window.tomvelar;
      const frame = new Uint8Array(t.module.HEAPU8.buffer, t.views.picture(), 404 * 404 * 4);
      if (image.width !== 404 || image.height !== 404) return `${image.width} × ${image.height}`;
      // As designed, the panel's border clips the picture: what shows of it.
      const canvas = document.querySelector('[data-name="DisplayImage"]').getBoundingClientRect();
      const panel = document.querySelector('[data-name="ZeichenPanel"]');
      const inside = panel.getBoundingClientRect();
      const right = Math.min(404, Math.round(inside.left + panel.clientLeft + panel.clientWidth - canvas.left));
      const bottom = Math.min(404, Math.round(inside.top + panel.clientTop + panel.clientHeight - canvas.top));
      for (let y = 0; y < bottom; y++)
        for (let x = 0; x < right; x++) {
          const i = (y * 404 + x) * 4;
          if (shown[i] !== frame[i] || shown[i + 1] !== frame[i + 1] || shown[i + 2] !== frame[i + 2])
            return `differs at ${x}, ${y}`;
        }
      return `same, ${right} × ${bottom} shown`;
    }, shot);
    check(left >= 0 && cut.length === 0 && same.startsWith("same"),
          `${name} (${viewport.width} × ${viewport.height}, shown at ${scale.toFixed(2)}): the form from ${left}, every control reachable ` +
          `${cut.join(", ")}, the picture on screen is the frame (${same})`);
    await page.context().close();
  }
}

// The tab order is the form's: only the controls that take input, each
// scroll bar one stop that takes the arrows, Page keys, Home and End.
async function keyboard(browser) {
  const page = await open(browser, "?stopped");
  await page.click("#lesson .close");
  await page.focus('[data-name="B_reset"]');
  const order = [];
  for (let i = 0; i < 10; i++) {
    order.push(await page.evaluate(() => document.activeElement.closest("[data-name]")?.dataset.name));
    await page.keyboard.press("Tab");
  }
  const expected = ["B_reset", "B_setup", "B_stop", "Edit_anzAg", "Edit_size", "UpD_anzMarkt",
                    "UpD_cellSz", "SB_ProdKost", "SB_FahrtKost", "SB_Skalen"];
  check(JSON.stringify(order) === JSON.stringify(expected), `the tab order is the form's: ${order.join(", ")}`);

  // The first stop on a scroll bar takes its keys.
  await page.focus('[data-name="B_reset"]');
  for (let i = 0; i < 7; i++) await page.keyboard.press("Tab");
  const label = () => page.textContent('[data-name="Lbl_ProdKost"]');
  const moved = [];
  for (const key of ["ArrowRight", "ArrowDown", "PageDown", "ArrowLeft", "Home", "End"]) {
    await page.keyboard.press(key);
    moved.push(await label());
  }
  check(JSON.stringify(moved) === JSON.stringify(["101", "102", "112", "111", "1", "500"]),
        `the product cost bar by its keys: ${moved.join(", ")}`);
  const valueText = await page.getAttribute('[data-name="SB_ProdKost"] input', "aria-valuetext");
  check(valueText === "500", `its value told as its label shows it: ${valueText}`);

  // Enter in a field runs new Setup; the field's arrows step its spin buttons.
  await page.fill('[data-name="Edit_anzAg"]', "20");
  await page.focus('[data-name="Edit_anzAg"]');
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("Enter");
  const markets = await page.evaluate(() => JSON.parse(window.tomvelar.run.status()).tick === 0 &&
    document.querySelector('[data-name="Edit_anzAg"]').value);
  const link = await page.evaluate(() => window.tomvelar.run.link());
  check(markets === "21" && link.startsWith("markets=21&"), `Up and Enter in the field: a new setup of ${markets} markets`);

  // The menus by the menu bar pattern.
  await page.focus(".menu .title");
  await page.keyboard.press("Enter");
  const first = await page.evaluate(() => document.activeElement.dataset.do);
  await page.keyboard.press("ArrowDown");
  const second = await page.evaluate(() => document.activeElement.dataset.do);
  await page.keyboard.press("ArrowRight");
  const next = await page.evaluate(() => [document.activeElement.dataset.do,
    document.activeElement.closest(".menu").querySelector(".title").textContent]);
  await page.keyboard.press("Escape");
  const back = await page.evaluate(() => [document.activeElement.textContent,
    document.querySelectorAll(".menu.open").length]);
  check(first === "open" && second === "saveRun" && next[1] === "Run" && back[0] === "Run" && back[1] === 0,
        `menus by keyboard: ${first}, ${second}, over to ${next[1]}, Escape back to ${back[0]}`);
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");  // Run > Start / Stop
  check(await page.evaluate(() => window.tomvelar.run.timerEnabled()), "Enter on a menu entry does it");
  await page.context().close();
}

// axe-core finds no serious or critical violation: as the page opens, with
// every panel open, and with a message shown (which takes the focus and
// gives it back).
async function screenReader(browser) {
  const serious = async (page) => (await new AxeBuilder({ page }).analyze()).violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => `${v.id} (${v.nodes.map((n) => n.target.join(" ")).join(", ")})`);
  const page = await open(browser, "?stopped");
  const opening = await serious(page);
  check(opening.length === 0, `axe, as the page opens: ${opening.join("; ") || "nothing serious"}`);
  await page.evaluate(() => {
    const t = window.tomvelar;
    for (let i = 0; i < 10; i++) t.actions.step();
    t.actions.plots();
    t.actions.inspector();
    t.actions.guide();
    t.actions.map();
    t.map.start();
    t.inspector.select(3);
  });
  await page.waitForFunction(() => !window.tomvelar.map.busy(), null, { timeout: 60000 });
  await page.waitForTimeout(300);
  const panels = await serious(page);
  check(panels.length === 0, `axe, with every panel open: ${panels.join("; ") || "nothing serious"}`);
  await page.fill('[data-name="Edit_anzAg"]', "0");
  await page.focus('[data-name="B_setup"]');
  await page.keyboard.press("Enter");
  await page.waitForSelector("#message", { state: "visible" });
  const focused = await page.evaluate(() => document.activeElement.closest("#message") !== null);
  const message = await serious(page);
  check(message.length === 0 && focused, `axe, with a message shown: ${message.join("; ") || "nothing serious"}`);
  await page.keyboard.press("Escape");
  const back = await page.evaluate(() => document.activeElement.dataset.name);
  check(back === "B_setup", `the message gives the focus back: ${back}`);

  // Names a screen reader reads.
  const names = await page.evaluate(() => ({
    markets: document.querySelector('[data-name="Edit_anzAg"]').getAttribute("aria-label"),
    scale: document.querySelector('[data-name="SB_Skalen"] input').getAttribute("aria-label"),
    more: document.querySelector('[data-name="UpD_anzMarkt"] button').getAttribute("aria-label"),
    picture: document.querySelector('[data-name="DisplayImage"]').getAttribute("role"),
    live: [...document.querySelectorAll("[aria-live]")].map((e) => e.id),
  }));
  check(names.markets === "number of markets for setup" && names.scale === "returns to scale" &&
        names.more === "One market more" && names.picture === "img" &&
        JSON.stringify(names.live) === '["spoken"]',
        `names: ${JSON.stringify(names)}`);
  const described = await page.evaluate(() => window.tomvelar.actions.describe());
  await page.waitForTimeout(150);
  const spoken = await page.textContent("#spoken");
  check(spoken === described && /^tick \d+, stopped: \d+ markets? with customers; the largest/.test(described),
        `the picture described on request: ${described}`);
  await page.context().close();
}

// The page's own controls are at least 24 × 24 to touch; the spin buttons
// keep their drawn size and take a touch around them.
async function touch(browser) {
  const page = await open(browser, "?stopped", { width: 390, height: 844 }, { isMobile: true, hasTouch: true });
  const small = await page.evaluate(() => [...document.querySelectorAll("button, input, [role=menuitem]")]
    .filter((e) => !e.closest("#form") && e.offsetParent !== null)
    .map((e) => [e.textContent.trim() || e.getAttribute("aria-label"), e.getBoundingClientRect()])
    .filter(([, box]) => box.width < 24 || box.height < 24)
    .map(([name, box]) => `${name} ${Math.round(box.width)} × ${Math.round(box.height)}`));
  check(small.length === 0, `touch targets of at least 24 × 24 ${small.join(", ")}`);
  const around = await page.evaluate(() => {
    const [up, down] = document.querySelectorAll('[data-name="UpD_anzMarkt"] button');
    up.scrollIntoView({ block: "center", inline: "center" });
    const u = up.getBoundingClientRect();
    const d = down.getBoundingClientRect();
    return [document.elementFromPoint(u.left + u.width / 2, u.top - 4) === up,
            document.elementFromPoint(d.left + d.width / 2, d.bottom + 4) === down,
            document.elementFromPoint(u.left - 3, u.top + 2) === up,
            Math.round(u.width), Math.round(u.height)];
  });
  check(around.slice(0, 3).every(Boolean) && around[3] === 16 && around[4] === 10,
        `the spin arrows keep 16 × 10 and take a touch some pixels past them: ${around}`);
  await page.context().close();
}

// With 65535 markets at the designed speed, no turn of the timer takes
// longer than a frame's worth of ticks plus one tick, and a click is
// answered within 100 ms.
async function answering(browser) {
  const page = await open(browser, "?markets=65535");
  await page.waitForFunction(() => window.tomvelar.run.ticks() > 20, null, { timeout: 60000 });
  const tick = await page.evaluate(() => {
    const t = window.tomvelar;
    t.actions.startStop();
    const start = performance.now();
    for (let i = 0; i < 5; i++) t.actions.step();
    t.actions.startStop();
    t.resetTurns();
    return (performance.now() - start) / 5;
  });
  // How long each real click waited before the page took it.
  await page.evaluate(() => {
    window.testWaits = [];
    document.querySelector('[data-name="B_reset"]').addEventListener("click", (event) =>
      window.testWaits.push(performance.now() - event.timeStamp), true);
  });
  for (let i = 0; i < 6; i++) {
    await page.waitForTimeout(300);
    await page.click('[data-name="B_reset"]');
  }
  const waits = await page.evaluate(() => window.testWaits.map((w) => Math.round(w)));
  const longest = await page.evaluate(() => window.tomvelar.state().longestTurn);
  check(longest <= 16 + tick * 1.5 && waits.length === 6 && Math.max(...waits) <= 100,
        `65535 markets, ${tick.toFixed(1)} ms a tick: the longest turn ${longest.toFixed(1)} ms, ` +
        `clicks taken after ${waits.join(", ")} ms`);
  await page.context().close();
}

// Links as run files are read: each setting once, the switches by yes or no,
// each message naming its setting once and the page as the page.
async function links(browser) {
  const cases = [
    ["?stopped=no", (s) => s.running && !s.message],
    ["?stopped=yes", (s) => !s.running && !s.message],
    ["?stopped=maybe", (s) => s.message.startsWith('stopped: "maybe" is neither yes nor no')],
    ["?markets=5&markets=6", (s) => s.message.startsWith("markets: given twice in the address")],
    ["?markets=0", (s) => s.message.startsWith("markets: must be at least 1, not 0")],
    ["?width=300", (s) => s.message.startsWith("width: the page draws on the form's own area")],
    ["?foo=1", (s) => s.message.startsWith('"foo": unknown setting; an address may give markets, cell_size, seed, scale') &&
                     !s.message.includes("width")],
  ];
  for (const [query, sound] of cases) {
    const page = await open(browser, query);
    const state = await page.evaluate(() => ({
      running: window.tomvelar.run.timerEnabled(),
      message: document.getElementById("message").style.display === "block"
        ? document.getElementById("messageText").textContent : "",
    }));
    check(sound(state), `${query}: ${state.message || (state.running ? "running" : "stopped")}`);
    await page.context().close();
  }
  // One change to come is one change.
  const page = await open(browser, "?stopped");
  await page.evaluate(() => window.tomvelar.run.openRun(
    "tick,parameter,value\n0,markets,5\n0,seed,2\n4,scale,1.1\n", "\"one.csv\""));
  await page.evaluate(() => { window.tomvelar.actions.step(); });
  const seed = await page.textContent("#seed");
  check(seed.endsWith("replaying \"one.csv\": 1 change to come"), `the status line: ${seed}`);
  await page.context().close();
}

runParts(screens, keyboard, screenReader, touch, answering, links);
