// The page's script: the lesson, from lessons/ in the source (the window
// reads the same files): the controls' and commands' tooltips, the lesson
// bar with the first start's hint and the examples' notes, the guide, the
// examples, the calm picture and the large picture.

function controlTip(name) {
  for (const entry of lesson.controls) if (entry.names.includes(name)) return entry.tip;
  return "";
}
for (const entry of document.querySelectorAll("[data-do], [data-tip]")) {
  const tip = lesson.commands[entry.dataset.tip || entry.dataset.do];
  if (tip) entry.title = tip;
}
const measureOf = (column) => lesson.measures.find((m) => m.column === column);
const actionLabel = (action, tick) => lesson.actions[action].replace("{tick}", String(tick));

// --- The lesson bar: a note above the form with buttons for what it says ----------------
const lessonBar = document.getElementById("lesson");
let noteClosed = null;
function showNote(title, text, buttons, closed) {
  const line = lessonBar.querySelector("p");
  line.replaceChildren();
  if (title) {
    const strong = document.createElement("strong");
    strong.textContent = title;
    line.append(strong, " ");
  }
  line.append(text);
  lessonBar.querySelector(".buttons").replaceChildren(...buttons.map(([label, does]) => {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = label;
    button.addEventListener("click", does);
    return button;
  }));
  noteClosed = closed || null;
  lessonBar.hidden = false;
  layout();
}
function closeNote() {
  lessonBar.hidden = true;
  noteClosed = null;
  layout();
}
lessonBar.querySelector(".close").addEventListener("click", () => {
  const closed = noteClosed;
  closeNote();
  if (closed) closed();
});
function buttonsFor(actions, watch) {
  return actions.map((action) => [actionLabel(action, watch), () => doAction(action, watch)]);
}

// What a note's button does.
function doAction(action, watch) {
  const start = () => { if (!run.timerEnabled()) actions.startStop(); };
  if (action === "guide") showPanel(guidePanel);
  else if (action === "examples") openMenu(document.getElementById("examplesMenu").parentElement, true);
  else if (action === "start") start();
  else if (action === "step") {
    if (run.timerEnabled()) actions.startStop();
    actions.step();
  } else if (action === "runTo") runTo(watch);
  else if (action.startsWith("speed-")) {
    setSpeed(action.slice(6));
    start();
  } else if (action === "plots") showPanel(plotsPanel);
  else if (action === "inspector") showPanel(inspectorPanel);
  else if (action === "calm") setCalm(true, true);
  else if (action === "everyTick") setCalm(false, true);
  else if (action === "large") openLarge();
}

// Ticks in slices until the tick to watch is the next, the page answering
// meanwhile; then stops there. A start or stop by hand ends it.
let runningTo = 0;
function runTo(tick) {
  if (run.timerEnabled()) actions.startStop();
  const mine = ++runningTo;
  const slice = () => {
    if (mine !== runningTo || run.timerEnabled()) return;
    const end = performance.now() + 12;
    while (run.ticks() < tick && performance.now() < end) run.tickOnce();
    sync();
    draw();
    if (run.ticks() < tick) setTimeout(slice, 0);
  };
  slice();
}

// --- The first start's hint -----------------------------------------------------------------
const kHintClosed = "tomvelar.hintClosed";
function showHint() {
  let closed = false;
  try { closed = localStorage.getItem(kHintClosed) === "yes"; } catch { /* no storage: show it */ }
  if (closed) return;
  showNote("", lesson.hint.text, buttonsFor(lesson.hint.actions, 0), () => {
    try { localStorage.setItem(kHintClosed, "yes"); } catch { /* shown again next time */ }
  });
}

// --- The examples ---------------------------------------------------------------------------
const examplesMenu = document.getElementById("examplesMenu");
for (const example of lesson.examples) {
  const item = document.createElement("li");
  item.setAttribute("role", "none");
  const entry = document.createElement("button");
  entry.type = "button";
  entry.setAttribute("role", "menuitem");
  entry.textContent = example.title;
  entry.title = example.shows;
  entry.addEventListener("click", () => openExample(example));
  item.append(entry);
  examplesMenu.append(item);
}
function openExample(example) {
  act(() => {
    const refused = run.openRun(lesson.runs[example.file], JSON.stringify(example.file));
    if (refused) return say(refused);
    setSpeed(example.speed);
    if (run.timerEnabled() === example.stopped) form.click("B_stop");
    showNote(example.title, `${example.shows} ${example.notice}`, buttonsFor(example.actions, example.watch));
  });
}

// --- How the model works --------------------------------------------------------------------
// The guide as the build made it from lessons/guide.md; its pictures are
// worlds the module draws from their "world:" addresses.
const guideText = document.querySelector("#guide .guide");
let guideDrawn = false;
function drawGuide() {
  if (guideDrawn) return;
  guideDrawn = true;
  guideText.innerHTML = lesson.guide;
  for (const image of guideText.querySelectorAll('img[src^="world:"]')) {
    const width = views.lessonPicture(image.getAttribute("src"));
    if (width === 0) continue;
    const height = views.lessonPictureHeight();
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const pixels = new Uint8ClampedArray(views.lessonPicturePixels());
    canvas.getContext("2d").putImageData(new ImageData(pixels, width, height), 0, 0);
    image.src = canvas.toDataURL("image/png");
    image.width = width;
    image.height = height;
  }
}

// --- The calm picture -----------------------------------------------------------------------
// The window's rule, in the module: while the map alternates at every tick,
// a new picture at most three times a second. On by itself once the picture
// would flash faster than that, with a note saying so, unless turned off.
let calmChosen = false;
function setCalm(calm, chosen) {
  if (chosen) calmChosen = true;
  views.setCalm(calm);
  document.querySelector('[data-do="calm"]').setAttribute("aria-checked", String(calm));
  forceDraw = true;
}
function watchFlashing(status) {
  if (calmChosen || views.calm() || !views.alternating() || !(status.perSecond > 3)) return;
  setCalm(true, false);
  showNote("", lesson.notes.calmOn, buttonsFor(["everyTick"], 0));
}

// --- The large picture ----------------------------------------------------------------------
// For a projector: the picture as the form shows it, scaled by the largest
// whole factor the screen allows in device pixels (every cell sharp), on
// black, with the tick and the settings below; the whole screen where the
// browser lets it.
const large = document.getElementById("large");
const largeCanvas = large.querySelector("canvas");
let largeDrawn = -1;
function openLarge() {
  large.hidden = false;
  largeDrawn = -1;
  if (large.requestFullscreen) large.requestFullscreen().catch(() => {});
  drawLarge();
  large.querySelector(".close").focus();
}
function closeLarge() {
  if (large.hidden) return;
  large.hidden = true;
  if (document.fullscreenElement === large) document.exitFullscreen().catch(() => {});
}
function largeFactor(width, height) {
  const caption = large.querySelector(".caption").offsetHeight || 40;
  const ratio = window.devicePixelRatio || 1;
  return Math.max(1, Math.floor(Math.min(innerWidth * ratio / width,
                                         (innerHeight - caption - 16) * ratio / height)));
}
function drawLarge() {
  if (large.hidden || !pictureCanvas) return;
  const width = pictureCanvas.width;
  const height = pictureCanvas.height;
  const k = largeFactor(width, height);
  if (largeCanvas.width !== width * k || largeCanvas.height !== height * k) {
    largeCanvas.width = width * k;
    largeCanvas.height = height * k;
    largeDrawn = -1;
  }
  const ratio = window.devicePixelRatio || 1;
  largeCanvas.style.width = `${width * k / ratio}px`;
  largeCanvas.style.height = `${height * k / ratio}px`;
  if (largeDrawn === pictureDraws) return;
  largeDrawn = pictureDraws;
  const context = largeCanvas.getContext("2d");
  context.imageSmoothingEnabled = false;
  context.drawImage(pictureCanvas, 0, 0, width * k, height * k);
  const caption = run.caption();
  large.querySelector(".caption").textContent = caption;
  largeCanvas.setAttribute("aria-label", `The map at ${k} times its size: ${caption}`);
}
large.querySelector(".close").addEventListener("click", closeLarge);
document.addEventListener("fullscreenchange", () => {
  if (!document.fullscreenElement) largeDrawn = -1;
});
window.addEventListener("resize", () => { largeDrawn = -1; });
