// The page in headless Chromium, opened from disk as a student opens it:
// the form at its design places, ticking from the start, its controls and
// messages working as on the desktop.
//
// And a world by link, stepped and changed by hand, whose saves are what
// tomvelar-batch gives for the saved run: the same rows and cells byte for
// byte, the same picture pixel for pixel.
//
//   node page_test.cjs PAGE TOMVELAR-BATCH [SCREENSHOT]
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const { check, failures, launchChromium } = require("./harness.cjs");

const [pagePath, batch, screenshot] = process.argv.slice(2);

const url = "file://" + path.resolve(pagePath);

// A browser without the File System Access API (Firefox, Safari): saves
// are downloads. (Headless Chromium has the API but no dialog: it answers
// every request as though the user had cancelled it.)
const noFileDialog = (page) => page.addInitScript(() => {
  delete Window.prototype.showSaveFilePicker;
  delete window.showSaveFilePicker;
});

async function open(browser, query, before = noFileDialog) {
  const page = await browser.newPage({ viewport: { width: 1300, height: 760 }, acceptDownloads: true });
  page.on("pageerror", (error) => check(false, `script error: ${error}`));
  await before(page);
  await page.goto(url + query);
  await page.waitForFunction(() => window.tomvelar !== undefined, null, { timeout: 20000 });
  return page;
}

// What an action of the page downloads, as a file in `folder`.
async function saved(page, action, folder) {
  const [download] = await Promise.all([
    page.waitForEvent("download"),
    page.evaluate((name) => window.tomvelar.actions[name](), action),
  ]);
  const file = path.join(folder, action + "-" + download.suggestedFilename());
  await download.saveAs(file);
  return file;
}

// True when two PNG files hold the same pixels, decoded by the browser.
async function samePixels(page, a, b) {
  const [one, two] = [a, b].map((file) => fs.readFileSync(file).toString("base64"));
  return page.evaluate(async ([one, two]) => {
    const decode = async (base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const image = await createImageBitmap(new Blob([bytes], { type: "image/png" }),
                                            { colorSpaceConversion: "none", premultiplyAlpha: "none" });
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      return [image.width, image.height, context.getImageData(0, 0, image.width, image.height).data];
    };
    const [x, y] = [await decode(one), await decode(two)];
    return x[0] === y[0] && x[1] === y[1] && x[2].every((v, i) => v === y[2][i]);
  }, [one, two]);
}

async function world(browser) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "tomvelar-page-"));
  // Whole numbers may come as a table writes them (30.0); the link the page
  // gives back holds them as whole numbers.
  const page = await open(browser, "?markets=30.0&cell_size=4&seed=7.0&scale=1.3&travel_rate=0.05&prod_cost=120.&stopped&plots");
  const start = await page.evaluate(() => JSON.parse(window.tomvelar.run.status()));
  check(start.tick === 0 && start.seed === 7, "a world by link starts stopped, from its seed");
  check(await page.textContent('[data-name="Lbl_Skalen"]') === "1.3", "the link's scale is in its label");
  check(await page.isVisible("#plots"), "?plots shows the plots");
  for (let t = 0; t < 10; t++) await page.keyboard.press("F6");
  await page.focus('[data-name="SB_FahrtKost"] input');
  await page.keyboard.press("PageDown");
  for (let t = 0; t < 15; t++) await page.evaluate(() => window.tomvelar.actions.step());
  check(await page.evaluate(() => window.tomvelar.run.ticks()) === 25, "F6 and Step tick while stopped");
  // The inspector: what the cell under the pointer pays, and a click
  // selects its market, whose exact state the panel shows.
  const picture = await (await page.$('[data-name="DisplayImage"]')).boundingBox();
  await page.mouse.click(picture.x + 101, picture.y + 57);
  const cell = await page.evaluate(() => JSON.parse(window.tomvelar.views.inspect(101, 57)));
  const said = await page.textContent("#note");
  const market = await page.textContent("#market");
  const exact = await page.evaluate((m) => JSON.parse(window.tomvelar.views.market(m)).now.price, cell.market);
  check(await page.isVisible("#inspector") &&
        said.startsWith(`row ${cell.row}, column ${cell.col}: market ${cell.market}, price `) &&
        market.startsWith(`index${cell.market}`) && market.includes(String(exact)),
        `a click inspects a cell and selects its market: ${said} / ${market}`);
  const link = await page.evaluate(() => window.tomvelar.actions.copyLink());
  check(link.endsWith("?markets=30&cell_size=4&seed=7&scale=1.3&travel_rate=0.06&prod_cost=120&stopped"),
        `Copy link: ${link}`);
  const command = await page.evaluate(() => window.tomvelar.actions.copyCommand());
  check(command.startsWith("tomvelar-batch"), "Copy command names tomvelar-batch");

  const runFile = await saved(page, "saveRun", folder);
  const cells = await saved(page, "saveCells", folder);
  const frame = await saved(page, "savePicture", folder);
  const data = await saved(page, "saveData", folder);
  const summary = await saved(page, "saveSummary", folder);
  const out = (name) => path.join(folder, name);
  execFileSync(batch, ["--schedule", runFile, "--ticks", "25", "--out", out("rows.csv"),
                       "--cells", out("cells.csv"), "--frame", out("frame.png")]);
  execFileSync(batch, ["--schedule", runFile, "--ticks", "25", "--summary", "--out", out("summary.csv")]);
  const same = (a, b) => fs.readFileSync(a).equals(fs.readFileSync(b));
  check(same(data, out("rows.csv")), "Save data: the rows of tomvelar-batch --schedule");
  check(same(summary, out("summary.csv")), "Save plot data: its --summary rows");
  check(same(cells, out("cells.csv")), "Save cells: its --cells");
  check(await samePixels(page, frame, out("frame.png")), "Save picture: the pixels of its --frame");
  check(fs.readFileSync(runFile, "utf8").includes("travel_rate,0.06"), "Save run holds the change");

  // The run file replays: the page opened anew at its link replays it to the same grid.
  const again = await open(browser, "?stopped");
  await again.setInputFiles("#openFile", runFile);
  await again.waitForFunction(() => JSON.parse(window.tomvelar.run.status()).replaying);
  for (let t = 0; t < 25; t++) await again.evaluate(() => window.tomvelar.actions.step());
  const replayed = await saved(again, "saveCells", folder);
  check(same(replayed, cells), "Open run replays the run to the same cells");
  check(await samePixels(again, await saved(again, "savePicture", folder), out("frame.png")),
        "and to the batch runner's frame");
  await again.close();
  await page.close();
  fs.rmSync(folder, { recursive: true });
}

// A file dialog that writes into a file of the test's (`file.path`), a
// piece at a time as the page hands them over; `file.failAt` makes the write
// of that piece fail as a full disk would.
async function fileDialog(page, file) {
  await page.exposeFunction("testWrite", (base64) => {
    if (file.pieces === file.failAt) return "the disk is full";
    fs.appendFileSync(file.path, Buffer.from(base64, "base64"));
    file.pieces += 1;
    return "";
  });
  await page.addInitScript(() => {
    window.showSaveFilePicker = async () => ({
      createWritable: async () => ({
        async write(bytes) {
          if (window.testBeforeWrite) window.testBeforeWrite();
          let text = "";
          for (let at = 0; at < bytes.length; at += 8192)
            text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
          const error = await window.testWrite(btoa(text));
          if (error) throw new Error(error);
        },
        async close() { window.testSaved = "closed"; },
        async abort() { window.testSaved = "aborted"; },
      }),
    });
  });
}

// Save data of a large run is written in pieces as it is computed, the page
// holding a few of them, and is the batch runner's file; a cancelled or a
// failed save says so, and the next save works.
async function largeSave(browser) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "tomvelar-page-"));
  const file = { path: path.join(folder, "saved.csv"), pieces: 0, failAt: -1 };
  const page = await open(browser, "?markets=4464&cell_size=2&seed=5&stopped", (p) => fileDialog(p, file));
  await page.evaluate(() => { for (let t = 0; t < 120; t++) window.tomvelar.run.tickOnce(); });
  const runFile = path.join(folder, "run.csv");
  fs.writeFileSync(runFile, await page.evaluate(() => window.tomvelar.run.runFile()));
  const saveData = () => page.evaluate(async () => {
    await window.tomvelar.actions.saveData();
    return { saved: window.testSaved, note: document.getElementById("note").textContent,
             message: document.getElementById("message").style.display === "block" ?
               document.querySelector("#message span").textContent : "",
             heap: performance.memory.usedJSHeapSize, ...window.tomvelar.lastSave };
  });

  // Cancelled after its first piece: the file is thrown away.
  await page.evaluate(() => {
    window.testBeforeWrite = () => document.querySelector("#saving button").click();
  });
  let said = await saveData();
  check(said.saved === "aborted" && said.note.includes("cancelled"), `Cancel stops a save: ${said.note}`);
  await page.evaluate(() => { delete window.testBeforeWrite; });

  fs.rmSync(file.path, { force: true });
  file.pieces = 0;
  file.failAt = 3;
  said = await saveData();
  check(said.saved === "aborted" && said.message.startsWith("Could not save the data of 120 ticks: the disk is full"),
        `a failed write is a message: ${said.message}`);
  await page.click("#message button");

  fs.rmSync(file.path, { force: true });
  file.pieces = 0;
  file.failAt = -1;
  said = await saveData();
  execFileSync(batch, ["--schedule", runFile, "--ticks", "120", "--out", path.join(folder, "rows.csv")]);
  const size = fs.statSync(file.path).size;
  check(said.saved === "closed" && fs.readFileSync(file.path).equals(fs.readFileSync(path.join(folder, "rows.csv"))),
        `the next save works, and ${size} bytes in ${file.pieces} pieces are tomvelar-batch's rows`);
  check(file.pieces >= 10 && said.heap < 48e6 && said.workerMemory < 64e6 && said.largestPiece < 4e6,
        `the page held a few pieces: largest ${said.largestPiece} bytes, script heap ${said.heap}, ` +
        `worker memory ${said.workerMemory}`);
  await page.close();
  fs.rmSync(folder, { recursive: true });
}

// Bad values in the address get the command line's messages, and the page
// starts with the defaults.
async function badLink(browser) {
  const page = await open(browser, "?markets=0&scale=2&stopped");
  const message = await page.textContent("#message span");
  check(message.startsWith("markets: must be at least 1, not 0") &&
        message.includes("scale: 2 is not a value its scroll bar can show: 0.98 to 1.3") &&
        message.endsWith("The page starts with the defaults."), `a bad link: ${message}`);
  check(await page.textContent('[data-name="Lbl_Skalen"]') === "1", "and the defaults are taken");
  await page.close();
  const twice = await open(browser, "?markets=5&markets=6&stopped");
  const said = await twice.textContent("#message span");
  check(said.startsWith("markets: given twice in the address"), `a setting given twice: ${said}`);
  await twice.close();
  // Numbers no double holds, or no parameter keeps, by link and by run file,
  // as the batch runner refuses them.
  const defaults = "The page starts with the defaults.";
  for (const [query, says, then] of [
    ["scale=1.7976931348623157e308", 'scale: "1.7976931348623157e308" is out of a parameter\'s range',
     defaults],
    ["travel_rate=1e400", 'travel_rate: "1e400" is out of range: numbers go from', defaults],
    ["seed=1e400", 'seed: "1e400" is outside 0 to 4294967295', defaults],
    ["map=scale:1:1e400:0.1,travel_rate:0:0.1:0.05,1,100,hhi",
     'map: scale: range "1:1e400:0.1" needs three numbers start:stop:step: "1e400" is out of range',
     "The page starts without the map."],
  ]) {
    const edge = await open(browser, `?${query}&stopped`);
    const text = await edge.textContent("#message span");
    check(text.startsWith(says) && text.endsWith(then), `?${query}: ${text}`);
    await edge.close();
  }
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "tomvelar-page-"));
  const runFile = path.join(folder, "largest.csv");
  fs.writeFileSync(runFile, "tick,parameter,value\n0,markets,5\n3,scale,1.7976931348623157e308\n");
  const kept = await open(browser, "?markets=12&stopped");
  await kept.setInputFiles("#openFile", runFile);
  await kept.waitForFunction(() => document.querySelector("#message span")?.textContent);
  const refused = await kept.textContent("#message span");
  check(refused.startsWith('Could not open the run: "largest.csv", line 3: scale: ' +
                           '"1.7976931348623157e308" is out of a parameter\'s range') &&
        await kept.inputValue('[data-name="Edit_anzAg"]') === "12",
        `Open run of the largest double keeps the world: ${refused}`);
  await kept.close();
  fs.rmSync(folder, { recursive: true });
}

// A run file larger than the slices the page reads it in (lines cut between
// them) replays to the batch runner's cells.
async function largeRunFile(browser) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "tomvelar-page-"));
  const runFile = path.join(folder, "long.csv");
  const rows = ["tick,parameter,value", "0,markets,15", "0,seed,3"];
  for (let t = 1; t <= 60000; t++) rows.push(`${t},scale,${t % 2 ? "1.1" : "1.2"}`);
  fs.writeFileSync(runFile, rows.join("\n") + "\n");
  execFileSync(batch, ["--schedule", runFile, "--ticks", "40", "--out", "/dev/null",
                       "--cells", path.join(folder, "cells.csv")]);
  const page = await open(browser, "?stopped");
  await page.setInputFiles("#openFile", runFile);
  await page.waitForFunction(() => JSON.parse(window.tomvelar.run.status()).replaying, null,
                             { timeout: 60000 });
  for (let t = 0; t < 40; t++) await page.evaluate(() => window.tomvelar.actions.step());
  const cells = await saved(page, "saveCells", folder);
  check(fs.readFileSync(cells).equals(fs.readFileSync(path.join(folder, "cells.csv"))),
        `a run file of ${fs.statSync(runFile).size} bytes, read in slices, replays to the same cells`);
  await page.close();
  fs.rmSync(folder, { recursive: true });
}

(async () => {
  const browser = await launchChromium();
  try {
    const page = await browser.newPage({ viewport: { width: 1000, height: 700 } });
    const errors = [];
    page.on("pageerror", (error) => errors.push(String(error)));
    await page.goto("file://" + path.resolve(pagePath));
    await page.waitForFunction(() => window.tomvelar !== undefined, null, { timeout: 20000 });

    // Every control where the form puts it, relative to its parent.
    const placed = await page.evaluate(() => {
      const controls = JSON.parse(window.tomvelar.form.controls());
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
    const first = await page.evaluate(() => window.tomvelar.run.ticks());
    await page.waitForTimeout(1000);
    const second = await page.evaluate(() => window.tomvelar.run.ticks());
    check(second - first > 200, `ticks from the start: ${second - first} in a second`);
    const steps = await page.textContent('[data-name="lbl_Steps"]');
    check(/^\d+$/.test(steps), `the timesteps box counts: ${steps}`);

    // start / stop stops it; a bad count gets the form's message and keeps the run.
    await page.click('[data-name="B_stop"]');
    const stopped = await page.evaluate(() => window.tomvelar.run.ticks());
    await page.waitForTimeout(200);
    check(await page.evaluate(() => window.tomvelar.run.ticks()) === stopped, "start / stop stops");
    await page.fill('[data-name="Edit_anzAg"]', "0");
    await page.click('[data-name="B_setup"]');
    const message = await page.textContent("#message span");
    check(message.startsWith("number of markets: must be at least 1, not 0"), `message: ${message}`);
    check(await page.evaluate(() => window.tomvelar.run.ticks()) === stopped, "the run is kept");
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
    await world(browser);
    await badLink(browser);
    await largeRunFile(browser);
    await largeSave(browser);
    if (screenshot) await page.screenshot({ path: screenshot });
  } finally {
    await browser.close();
  }
  process.exit(failures() === 0 ? 0 : 1);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
