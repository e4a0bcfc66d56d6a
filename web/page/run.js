// The page's script: the form's timer and the speeds around it; links and
// replays; the menus and the keys.
// --- The timer and the speeds -------------------------------------------------------
// "designed": the form's timer asks for a tick every millisecond. Browsers
// hold a timeout of less than 4 ms to about 4 ms, so each turn runs one
// tick for each millisecond that passed since the last, at most 16 a turn
// and no more than kTurnMs of them (but always one), so that a slow world
// never keeps the page from answering. A number: that many ticks a second.
// "fast": ticks in slices of kTurnMs, each followed by a turn of the page's
// events; the picture follows once a frame.

let speed = "designed";
const kTurnMs = 12;
let longestTurn = 0;  // the longest turn of the timer so far, for the tests
let last = performance.now();
const slices = new MessageChannel();
slices.port1.onmessage = () => turn();
function turn() {
  const now = performance.now();
  if (!run.timerEnabled()) {
    last = now;
    return setTimeout(turn, 10);
  }
  if (speed === "fast") {
    run.fireUpTo(1 << 30, kTurnMs);
    last = performance.now();
    return slices.port2.postMessage(0);
  }
  const interval = speed === "designed" ? Math.max(1, run.timerInterval()) : 1000 / speed;
  const due = Math.min(16, Math.floor((now - last) / interval));
  if (due > 0) {
    // At most a screen frame's worth of ticks a turn, and at least one: a
    // large world ticks as fast as it can and the page still answers.
    const done = run.fireUpTo(due, kTurnMs);
    last += Math.max(done, 1) * interval;
  }
  if (now - last > 16 * interval) last = now - interval;  // behind: no catching up
  longestTurn = Math.max(longestTurn, performance.now() - now);
  setTimeout(turn, Math.max(1, Math.min(interval - (now - last), 250)));
}
// The window's speeds, from the module, in the Run menu (Ctrl+1 to Ctrl+5).
const speeds = JSON.parse(run.speeds());
{
  let after = document.getElementById("speedsAfter");
  speeds.forEach(({ key, name }, i) => {
    const item = document.createElement("li");
    item.setAttribute("role", "none");
    const entry = document.createElement("button");
    entry.type = "button";
    entry.setAttribute("role", "menuitemradio");
    entry.setAttribute("aria-checked", "false");
    entry.dataset.speed = key;
    entry.innerHTML = `${name} <kbd>Ctrl+${i + 1}</kbd>`;
    entry.addEventListener("click", () => setSpeed(key));
    item.append(entry);
    after.after(item);
    after = item;
  });
}
function setSpeed(chosen) {
  speed = chosen === "designed" || chosen === "fast" ? chosen : Number(chosen);
  last = performance.now();
  for (const entry of document.querySelectorAll("[data-speed]"))
    entry.setAttribute("aria-checked", String(entry.dataset.speed === String(chosen)));
}

// --- Links, copies and replays -------------------------------------------------------------
async function copy(text, what) {
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    const area = document.createElement("textarea");
    area.value = text;
    document.body.append(area);
    area.select();
    document.execCommand("copy");
    area.remove();
  }
  announce(`Copied ${what}.`);
  return text;
}
function hasRun() {
  if (run.frameWidth() > 0) return true;
  say("There is no run to save.");
  return false;
}
function linkOfRun() {
  const base = location.href.split(/[?#]/)[0];
  return `${base}?${run.link()}${run.timerEnabled() ? "" : "&stopped"}`;
}
// A run file is read in slices, each taken by the model between two
// frames, so that the picture goes on while a large file is read.
const kRunFileSlice = 1 << 18;
let openingRun = null;
async function openRun(file) {
  if (openingRun) openingRun.cancelled = true;
  const reading = { cancelled: false };
  openingRun = reading;
  const decoder = new TextDecoder("utf-8");
  run.openRunBegin(JSON.stringify(file.name));
  let refused = "";
  try {
    for (let at = 0; at < file.size && !refused; at += kRunFileSlice) {
      const bytes = await file.slice(at, at + kRunFileSlice).arrayBuffer();
      if (reading.cancelled) return;
      refused = run.openRunPiece(decoder.decode(bytes, { stream: true }));
      if (at > 0 && !refused) note(`Reading ${JSON.stringify(file.name)}: ${Math.floor(100 * at / file.size)}%`);
      await new Promise((resolve) => requestAnimationFrame(resolve));
    }
    if (!refused) refused = run.openRunPiece(decoder.decode());
  } catch (error) {
    refused = `Could not open the run: ${JSON.stringify(file.name)} cannot be read (${error.message}).`;
  } finally {
    if (openingRun === reading) openingRun = null;
  }
  if (reading.cancelled) return;
  act(() => {
    const error = refused || run.openRunEnd();
    if (error) say(error);
  });
}

const actions = {
  open: () => document.getElementById("openFile").click(),
  saveRun: () => hasRun() && saveText("the run file", "tomvelar-run.csv", run.runFile()),
  savePicture: () => hasRun() && savePicture(),
  saveCells: () => hasRun() && saveText("the cells", "tomvelar-cells.csv", run.cells()),
  savePlot: () => hasRun() && savePlot(false),
  savePlotSvg: () => hasRun() && savePlot(true),
  saveData: () => hasRun() && saveRows(false),
  saveSummary: () => hasRun() && saveRows(true),
  copyCommand: () => hasRun() && copy(run.command(), "the tomvelar-batch command that gives the run's ticks so far"),
  copyLink: () => copy(linkOfRun(), "the link to this world"),
  startStop: () => act(() => form.click("B_stop")),
  step: () => act(() => run.tickOnce()),
  seed: () => {
    const text = prompt("Seed for the next setup (0 to 4294967295):", String(run.nextSeed()));
    if (text === null) return;
    const error = run.setNextSeed(text.trim());
    if (error) say("seed: " + error);
    else note(`The next setup starts from seed ${run.nextSeed()}.`);
  },
  newSetup: () => act(() => form.click("B_setup")),
  plots: () => togglePanel(plotsPanel),
  inspector: () => togglePanel(inspectorPanel),
  guide: () => togglePanel(guidePanel),
  large: () => (large.hidden ? openLarge() : closeLarge()),
  calm: () => setCalm(!views.calm(), true),
  describe: () => {
    const words = describePicture();
    if (pictureCanvas) pictureCanvas.setAttribute("aria-label", `The map: ${words}`);
    note(words);
    speak(words);
    return words;
  },
  about: () => say("Tomvelar: markets competing in space under economies of scale. " +
                   "The same model as the desktop program, on WebAssembly."),
};
document.getElementById("openFile").addEventListener("change", (event) => {
  if (event.target.files.length > 0) openRun(event.target.files[0]);
  event.target.value = "";
});

// --- Menus: the menu bar pattern (arrows, Enter, Escape, Home, End) -------------------------
const menus = [...document.querySelectorAll(".menu")];
const titleOf = (menu) => menu.querySelector(".title");
const entriesOf = (menu) => [...menu.querySelectorAll(".entries [role^=menuitem]")];
function closeMenus(focusTitle) {
  for (const menu of menus) {
    if (!menu.classList.contains("open")) continue;
    menu.classList.remove("open");
    titleOf(menu).setAttribute("aria-expanded", "false");
    if (focusTitle) titleOf(menu).focus();
  }
}
function openMenu(menu, focusFirst) {
  closeMenus(false);
  menu.classList.add("open");
  titleOf(menu).setAttribute("aria-expanded", "true");
  if (focusFirst !== undefined) {
    const entries = entriesOf(menu);
    (focusFirst ? entries[0] : entries[entries.length - 1])?.focus();
  }
}
menus.forEach((menu, m) => {
  const title = titleOf(menu);
  // One tab stop for the menu bar; the arrows go along it.
  title.tabIndex = m === 0 ? 0 : -1;
  title.addEventListener("click", (event) => {
    if (menu.classList.contains("open")) closeMenus(true);
    else openMenu(menu, event.detail === 0 ? true : undefined);  // by key: into the menu
    event.stopPropagation();
  });
  title.addEventListener("keydown", (event) => {
    const go = (d) => {
      const next = menus[(m + d + menus.length) % menus.length];
      titleOf(next).focus();
      if (menus.some((x) => x.classList.contains("open"))) openMenu(next);
    };
    if (event.key === "ArrowRight") go(1);
    else if (event.key === "ArrowLeft") go(-1);
    else if (event.key === "ArrowDown" || event.key === "Enter" || event.key === " ") openMenu(menu, true);
    else if (event.key === "ArrowUp") openMenu(menu, false);
    else if (event.key === "Escape") closeMenus(true);
    else return;
    event.preventDefault();
    event.stopPropagation();
  });
  menu.querySelector(".entries").addEventListener("keydown", (event) => {
    const entries = entriesOf(menu);
    const at = entries.indexOf(document.activeElement);
    const focus = (i) => entries[(i + entries.length) % entries.length].focus();
    if (event.key === "ArrowDown") focus(at + 1);
    else if (event.key === "ArrowUp") focus(at - 1);
    else if (event.key === "Home") focus(0);
    else if (event.key === "End") focus(entries.length - 1);
    else if (event.key === "Escape") closeMenus(true);
    else if (event.key === "ArrowRight" || event.key === "ArrowLeft") {
      const next = menus[(m + (event.key === "ArrowRight" ? 1 : -1) + menus.length) % menus.length];
      openMenu(next, true);
    } else if (event.key === "Tab") {
      closeMenus(false);
      return;
    } else return;
    event.preventDefault();
    event.stopPropagation();
  });
});
document.addEventListener("click", () => closeMenus(false));
for (const entry of document.querySelectorAll("[data-do]"))
  entry.addEventListener("click", () => {
    closeMenus(false);
    actions[entry.dataset.do]();
  });

// --- The window's keys --------------------------------------------------------------------
// The shortcuts the window has, where the browser leaves them to the page.
const shortcuts = {
  F1: "guide", F5: "startStop", F6: "step",
  "Ctrl+O": "open", "Ctrl+R": "saveRun", "Ctrl+Shift+C": "copyCommand", "Ctrl+S": "savePicture",
  "Ctrl+Shift+S": "saveCells", "Ctrl+D": "saveData", "Ctrl+N": "newSetup",
  "Ctrl+I": "inspector", "Ctrl+P": "plots", "Ctrl+M": "map", "Ctrl+L": "large", "Ctrl+Shift+D": "describe",
};
document.addEventListener("keydown", (event) => {
  const key = (event.ctrlKey || event.metaKey ? "Ctrl+" : "") + (event.shiftKey ? "Shift+" : "") +
              (event.key.length === 1 ? event.key.toUpperCase() : event.key);
  if (event.key === "Escape") {
    if (messageBox.style.display === "block") closeMessage();
    else if (!large.hidden) closeLarge();
    else return;
  } else if (shortcuts[key]) {
    actions[shortcuts[key]]();
  } else if ((event.ctrlKey || event.metaKey) && /^[1-9]$/.test(event.key) && speeds[event.key - 1]) {
    setSpeed(speeds[event.key - 1].key);
  } else return;
  event.preventDefault();
});
