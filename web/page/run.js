// The page's script: the form's timer and the speeds around it; links and
// replays; the menus and the keys.
// --- The timer and the speeds -------------------------------------------------------
// "designed": the form's timer asks for a tick every millisecond. Browsers
// hold a timeout of less than 4 ms to about 4 ms, so each turn runs one
// tick for each millisecond that passed since the last, at most 16 a turn,
// so that a slow world never keeps the page from answering. A number: that
// many ticks a second. "fast": ticks in slices of at most 10 ms, each
// followed by a turn of the page's events; the picture follows once a frame.

let speed = "designed";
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
    run.fireFor(10);
    last = performance.now();
    return slices.port2.postMessage(0);
  }
  const interval = speed === "designed" ? Math.max(1, run.timerInterval()) : 1000 / speed;
  const due = Math.min(16, Math.floor((now - last) / interval));
  if (due > 0) {
    run.fire(due);
    last += due * interval;
  }
  if (now - last > 16 * interval) last = now - interval;  // behind: no catching up
  setTimeout(turn, Math.max(1, Math.min(interval - (now - last), 250)));
}
function setSpeed(chosen) {
  speed = chosen === "designed" || chosen === "fast" ? chosen : Number(chosen);
  last = performance.now();
  for (const entry of document.querySelectorAll("[data-speed]"))
    entry.classList.toggle("chosen", entry.dataset.speed === String(chosen));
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
  note(`Copied ${what}.`);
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
  plots: () => togglePanel(plotsPanel),
  inspector: () => togglePanel(document.getElementById("inspector")),
  about: () => say("Tomvelar: markets competing in space under economies of scale. " +
                   "The same model as the desktop program, on WebAssembly."),
};
document.getElementById("openFile").addEventListener("change", (event) => {
  if (event.target.files.length > 0) openRun(event.target.files[0]);
  event.target.value = "";
});

// --- Menus ----------------------------------------------------------------------------------
for (const menu of document.querySelectorAll(".menu")) {
  menu.querySelector(".title").addEventListener("click", (event) => {
    const open = !menu.classList.contains("open");
    for (const other of document.querySelectorAll(".menu.open")) other.classList.remove("open");
    menu.classList.toggle("open", open);
    event.stopPropagation();
  });
}
document.addEventListener("click", () => {
  for (const menu of document.querySelectorAll(".menu.open")) menu.classList.remove("open");
});
for (const entry of document.querySelectorAll("[data-do]"))
  entry.addEventListener("click", () => actions[entry.dataset.do]());
for (const entry of document.querySelectorAll("[data-speed]"))
  entry.addEventListener("click", () => setSpeed(entry.dataset.speed));
document.addEventListener("keydown", (event) => {
  if (event.key === "F5") actions.startStop();
  else if (event.key === "F6") actions.step();
  else if (event.key === "Escape" && messageBox.style.display === "block") messageBox.style.display = "none";
  else return;
  event.preventDefault();
});
