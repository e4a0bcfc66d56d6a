// The page's script: the map of where worlds end up over two settings. The
// model's PageMap makes the map from the panel's fields and the world now
// (or from the address's map=), and Web Workers, each with the module, run
// its worlds until they settle, a few at a time, handing back their
// outcomes; the map is drawn as they come, with progress and Cancel, while
// the form runs on. Its data is the outcome table tomvelar-batch
// --until-settled --outcomes writes for the same sweep.

const mapPanel = document.getElementById("map");
const mapCanvas = document.getElementById("mapCanvas");
const mapTip = document.getElementById("mapTip");
const mapNote = document.getElementById("mapNote");
const mapProgress = document.getElementById("mapProgress");
const mapGo = document.getElementById("mapGo");
const pageMap = new module.PageMap();
const mapField = (id) => document.getElementById(id);
mapPanel.querySelector(".intro").textContent = lesson.notes.mapIntro;

const mapAxisSettings = JSON.parse(module.PageMap.axisSettings());
for (const id of ["mapX", "mapY"])
  for (const { name, caption } of mapAxisSettings) mapField(id).add(new Option(caption, name));
for (const { key, name } of JSON.parse(module.PageMap.colourings()))
  mapField("mapColour").add(new Option(name, key));

// The panel's fields from a request (the model's default at first).
function showMapRequest(request) {
  for (const [axis, id] of [[request.x, "mapX"], [request.y, "mapY"]]) {
    mapField(id).value = axis.setting;
    mapField(id + "From").value = axis.from;
    mapField(id + "To").value = axis.to;
    mapField(id + "Step").value = axis.step;
  }
  mapField("mapSeeds").value = request.seeds;
  mapField("mapTicks").value = request.ticks;
  mapField("mapColour").value = request.colour;
}
const kMapDefault = { x: { setting: "scale", from: "0.99", to: "1.3", step: "0.01" },
                      y: { setting: "travel_rate", from: "0.006", to: "0.192", step: "0.006" },
                      seeds: 1, ticks: 1000, colour: "hhi" };
showMapRequest(kMapDefault);

// --- The runs, in workers ---------------------------------------------------------------
function mapWorker() {
  TomvelarModule().then((module) => {
    const map = new module.PageMap();
    onmessage = ({ data }) => {
      if (data.map !== undefined) return postMessage({ loaded: map.load(data.map) });
      const numbers = map.run(data.first, data.count).slice();  // out of the module's memory
      postMessage({ first: data.first, numbers: numbers.buffer,
                    failure: numbers.length === 0 ? map.failure() : "" }, [numbers.buffer]);
    };
    postMessage({ ready: true });
  });
}
// Workers stay for the next map once one is done; Cancel ends them.
const kMapWorkers = Math.max(2, Math.min(navigator.hardwareConcurrency || 2, 8));
let mapWorkers = [];
let mapping = null;  // the map being computed: { handed, runs, next, chunk, started }
let mapDirty = false;

function endMapWorkers() {
  for (const { worker, url } of mapWorkers) {
    worker.terminate();
    URL.revokeObjectURL(url);
  }
  mapWorkers = [];
}
function handOut(helper) {
  const job = mapping;
  if (!job) return;
  if (job.next >= job.runs) {
    helper.busy = false;
    if (!mapWorkers.some((w) => w.busy)) mapFinished();
    return;
  }
  const count = Math.min(job.chunk, job.runs - job.next);
  helper.busy = true;
  helper.worker.postMessage({ first: job.next, count });
  job.next += count;
}
function mapFailed(why) {
  endMapWorkers();
  mapping = null;
  mapGo.textContent = "Map";
  showMapNote(`The map stopped: ${why}.`);
}
function startMapWorkers() {
  while (mapWorkers.length < kMapWorkers) {
    const helper = { ...moduleWorker(mapWorker), busy: false, ready: false };
    helper.worker.onmessage = ({ data }) => {
      if (data.ready) {
        helper.ready = true;
        if (mapping) helper.worker.postMessage({ map: mapping.handed });
        return;
      }
      if (data.loaded !== undefined) {
        if (data.loaded) return mapFailed(data.loaded);
        return handOut(helper);
      }
      if (!mapping) return;
      if (data.failure) return mapFailed(data.failure);
      const numbers = new Float64Array(data.numbers);
      pageMap.inbox(numbers.length).set(numbers);
      pageMap.record(data.first);
      mapDirty = true;
      handOut(helper);
    };
    helper.worker.onerror = (event) => {
      event.preventDefault();
      mapFailed(event.message || "a worker failed");
    };
    mapWorkers.push(helper);
  }
  for (const helper of mapWorkers)
    if (helper.ready) helper.worker.postMessage({ map: mapping.handed });
}

// Starts the map the fields ask for; false, with the reason in the panel,
// when it cannot be made (the map drawn before stays).
function startMap() {
  const f = (id) => mapField(id).value.trim();
  const error = pageMap.make(world, f("mapX"), f("mapXFrom"), f("mapXTo"), f("mapXStep"),
                             f("mapY"), f("mapYFrom"), f("mapYTo"), f("mapYStep"),
                             Number(f("mapSeeds")) || 0, Number(f("mapTicks")) || 0, f("mapColour"));
  if (error) {
    showMapNote(`The map cannot be made: ${error}.`);
    return false;
  }
  return computeMap();
}
function computeMap() {
  if (mapping) endMapWorkers();  // the map before, cancelled
  const runs = pageMap.runs();
  // Chunks small enough for the map to grow smoothly, large enough that
  // the messages cost nothing beside the runs.
  const chunk = Math.max(1, Math.min(16, Math.floor(runs / (kMapWorkers * 24))));
  mapping = { handed: pageMap.handed(), runs, next: 0, chunk, started: performance.now() };
  mapAxes = JSON.parse(pageMap.axes());
  mapFocus = null;
  mapGo.textContent = "Cancel";
  showMapNote(`Mapping ${runs} worlds: ${pageMap.columns()} × ${pageMap.rows()} points, ` +
              `${mapField("mapSeeds").value} a point.`);
  mapDirty = true;
  startMapWorkers();
  return true;
}
function cancelMap() {
  if (!mapping) return;
  endMapWorkers();
  mapping = null;
  mapGo.textContent = "Map";
  mapDirty = true;
  showMapNote(`Cancelled after ${pageMap.done()} of ${pageMap.runs()} worlds.`);
}
function mapFinished() {
  const job = mapping;
  mapping = null;
  mapGo.textContent = "Map";
  mapDirty = true;
  lastMapSeconds = (performance.now() - job.started) / 1000;
  showMapNote(lesson.notes.mapDone.replace("{runs}", String(pageMap.done())));
}
let lastMapSeconds = 0;
function showMapNote(text) {
  mapNote.textContent = text;
  speak(text);
}
mapGo.addEventListener("click", () => (mapping ? cancelMap() : startMap()));
// Enter in a field maps what the fields now say.
mapField("mapRequest").addEventListener("submit", (event) => event.preventDefault());
for (const field of mapField("mapRequest").querySelectorAll("input"))
  field.addEventListener("keydown", (event) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    startMap();
  });
mapField("mapColour").addEventListener("change", () => { mapDirty = true; });

// --- The drawing: on the canvas, and the same as SVG ----------------------------------------
let mapAxes = null;  // the axes' captions and values
let mapFocus = null;  // the point the keys are on: [column, row]
const kMapFont = 11;
const mapMeasure = document.createElement("canvas").getContext("2d");
mapMeasure.font = `${kMapFont}px sans-serif`;

// Where everything goes in a drawing of `width` × `height` pixels.
function mapLayout(width, height) {
  const line = kMapFont + 3;
  const widest = (values) => Math.max(0, ...values.map((v) => mapMeasure.measureText(readable(v)).width));
  const left = 2 * line + widest(mapAxes.y.values) + 4;
  const bottom = 5.5 * line + 12;
  const plot = { x: left, y: line / 2, w: Math.max(10, width - left - line), h: Math.max(10, height - line / 2 - bottom) };
  const columns = mapAxes.x.values.length;
  const rows = mapAxes.y.values.length;
  const square = (c, r) => ({ x: plot.x + c * plot.w / columns, y: plot.y + plot.h - (r + 1) * plot.h / rows,
                              w: plot.w / columns, h: plot.h / rows });
  const every = (count, room, each) => Math.min(Math.max(1, Math.ceil(room / Math.max(each, 1))), Math.max(count, 1));
  return { line, plot, columns, rows, square,
           xEvery: every(columns, widest(mapAxes.x.values) + line, plot.w / columns),
           yEvery: every(rows, 1.5 * line, plot.h / rows) };
}

// Draws the map with `paint`'s rect, text and line, the squares from
// `pixels` (R, G, B, A a point, the top row first).
function paintMap(paint, width, height, pixels, colour) {
  const L = mapLayout(width, height);
  const { plot, line } = L;
  paint.rect(0, 0, width, height, "#fff");
  paint.squares(L, pixels);
  paint.frame(plot.x, plot.y, plot.w, plot.h);
  const below = plot.y + plot.h + 2 + kMapFont;
  for (let c = 0; c < L.columns; c += L.xEvery) {
    const s = L.square(c, 0);
    paint.text(s.x + s.w / 2, below, readable(mapAxes.x.values[c]), "middle");
  }
  for (let r = 0; r < L.rows; r += L.yEvery) {
    const s = L.square(0, r);
    paint.text(plot.x - 4, s.y + s.h / 2 + kMapFont / 2 - 1, readable(mapAxes.y.values[r]), "end");
  }
  paint.text(plot.x + plot.w / 2, below + line, mapAxes.x.caption, "middle");
  paint.text(line * 0.8, plot.y + plot.h / 2, mapAxes.y.caption, "middle", -90);
  // The legend: the palette from the least value shown to the most.
  const bar = { x: plot.x, y: below + 1.7 * line, w: plot.w, h: 12 };
  paint.gradient(bar);
  paint.frame(bar.x, bar.y, bar.w, bar.h);
  const [least, most] = JSON.parse(pageMap.range(colour));
  const under = bar.y + bar.h + kMapFont + 2;
  paint.text(bar.x, under, readable(least), "start");
  paint.text(bar.x + bar.w / 2, under, module.PageMap.colourName(colour), "middle");
  paint.text(bar.x + bar.w, under, readable(most), "end");
  return L;
}

function canvasPainter(context) {
  return {
    rect(x, y, w, h, fill) { context.fillStyle = fill; context.fillRect(x, y, w, h); },
    squares(L, pixels) {
      const grid = document.createElement("canvas");
      grid.width = L.columns;
      grid.height = L.rows;
      grid.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(pixels), L.columns, L.rows), 0, 0);
      context.imageSmoothingEnabled = false;
      context.drawImage(grid, L.plot.x, L.plot.y, L.plot.w, L.plot.h);
    },
    frame(x, y, w, h) { context.strokeStyle = "#000"; context.lineWidth = 1; context.strokeRect(x + 0.5, y + 0.5, w - 1, h); },
    gradient(bar) {
      const fill = context.createLinearGradient(bar.x, 0, bar.x + bar.w, 0);
      for (let k = 0; k <= 16; ++k) fill.addColorStop(k / 16, module.PageMap.palette(k / 16));
      context.fillStyle = fill;
      context.fillRect(bar.x, bar.y, bar.w, bar.h);
    },
    text(x, y, value, anchor, rotate = 0) {
      context.save();
      context.fillStyle = "#000";
      context.font = `${kMapFont}px sans-serif`;
      context.textAlign = { start: "left", middle: "center", end: "right" }[anchor];
      context.translate(x, y);
      if (rotate) context.rotate(rotate * Math.PI / 180);
      context.fillText(value, 0, 0);
      context.restore();
    },
  };
}

function drawMap() {
  mapDirty = false;
  const box = mapCanvas.getBoundingClientRect();
  if (box.width === 0) return;
  const scale = window.devicePixelRatio || 1;
  const width = Math.round(box.width);
  const height = Math.round(box.height);
  if (mapCanvas.width !== Math.round(width * scale)) mapCanvas.width = Math.round(width * scale);
  if (mapCanvas.height !== Math.round(height * scale)) mapCanvas.height = Math.round(height * scale);
  const context = mapCanvas.getContext("2d");
  context.setTransform(scale, 0, 0, scale, 0, 0);
  context.clearRect(0, 0, width, height);
  if (!pageMap.made()) return;
  const colour = mapField("mapColour").value;
  const L = paintMap(canvasPainter(context), width, height, pageMap.pixels(colour), colour);
  if (mapFocus) {
    const s = L.square(...mapFocus);
    context.strokeStyle = "#fff";
    context.lineWidth = 3;
    context.strokeRect(s.x, s.y, s.w, s.h);
    context.strokeStyle = "#000";
    context.lineWidth = 1.5;
    context.strokeRect(s.x, s.y, s.w, s.h);
  }
  mapProgress.value = pageMap.runs() > 0 ? pageMap.done() / pageMap.runs() : 0;
  mapCanvas.setAttribute("aria-label",
    `The map of ${module.PageMap.colourName(colour)} over ${mapAxes.x.caption} ` +
    `${readable(mapAxes.x.values[0])} to ${readable(mapAxes.x.values.at(-1))} and ${mapAxes.y.caption} ` +
    `${readable(mapAxes.y.values[0])} to ${readable(mapAxes.y.values.at(-1))}: ${pageMap.done()} of ` +
    `${pageMap.runs()} worlds. The arrow keys go from point to point, Enter opens a point's world.`);
}
// Redrawn by the page's frame while shown, when something changed.
function refreshMap() {
  if (!mapPanel.hidden && mapDirty) drawMap();
}
new ResizeObserver(() => { mapDirty = true; }).observe(mapCanvas);

// The same drawing as SVG (Save map), its caption the batch runner's command.
function mapSvg() {
  const W = 640;
  const H = 700;
  const parts = [];
  const escape = (text) => String(text).replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
  const colour = mapField("mapColour").value;
  const hex = (p, k) => "#" + [p[k], p[k + 1], p[k + 2]].map((v) => v.toString(16).padStart(2, "0")).join("");
  paintMap({
    rect(x, y, w, h, fill) { parts.push(`<rect x="${x}" y="${y}" width="${w}" height="${h}" fill="${fill}"/>`); },
    squares(L, pixels) {
      for (let r = 0; r < L.rows; ++r)
        for (let c = 0; c < L.columns; ++c) {
          const s = L.square(c, r);
          const k = ((L.rows - 1 - r) * L.columns + c) * 4;
          // A little over their share, so that no seam shows between squares.
          parts.push(`<rect x="${s.x.toFixed(2)}" y="${s.y.toFixed(2)}" width="${(s.w + 0.3).toFixed(2)}" ` +
                     `height="${(s.h + 0.3).toFixed(2)}" fill="${hex(pixels, k)}"/>`);
        }
    },
    frame(x, y, w, h) { parts.push(`<rect x="${x}" y="${y}" width="${w}" height="${h}" fill="none" stroke="#000"/>`); },
    gradient(bar) {
      const stops = Array.from({ length: 17 }, (_, k) =>
        `<stop offset="${k / 16}" stop-color="${module.PageMap.palette(k / 16)}"/>`).join("");
      parts.push(`<defs><linearGradient id="palette">${stops}</linearGradient></defs>`);
      parts.push(`<rect x="${bar.x}" y="${bar.y}" width="${bar.w}" height="${bar.h}" fill="url(#palette)"/>`);
    },
    text(x, y, value, anchor, rotate = 0) {
      const turn = rotate ? ` transform="rotate(${rotate} ${x.toFixed(1)} ${y.toFixed(1)})"` : "";
      parts.push(`<text x="${x.toFixed(1)}" y="${y.toFixed(1)}" text-anchor="${anchor}" font-size="${kMapFont}"${turn}>${escape(value)}</text>`);
    },
  }, W, H - 24, pageMap.pixels(colour), colour);
  const caption = pageMap.command();
  parts.push(`<text x="5" y="${H - 8}" font-size="9">${escape(caption)}</text>`);
  return `<?xml version="1.0" encoding="UTF-8"?>\n<svg xmlns="http://www.w3.org/2000/svg" width="${W}" height="${H}" viewBox="0 0 ${W} ${H}" font-family="sans-serif">\n<title>Tomvelar map</title>\n<desc>${escape(caption)}</desc>\n${parts.join("\n")}\n</svg>\n`;
}

// --- Pointing, keys and clicks --------------------------------------------------------------
function mapPointAt(event) {
  if (!pageMap.made()) return null;
  const box = mapCanvas.getBoundingClientRect();
  const { plot, columns, rows } = mapLayout(box.width, box.height);
  const x = event.clientX - box.left - plot.x;
  const y = plot.y + plot.h - (event.clientY - box.top);
  if (x < 0 || y < 0 || x >= plot.w || y >= plot.h) return null;
  return [Math.min(columns - 1, Math.floor(x / plot.w * columns)), Math.min(rows - 1, Math.floor(y / plot.h * rows))];
}
// Where a point's square is centred on the canvas (for the tests).
function mapPointCentre(column, row) {
  const box = mapCanvas.getBoundingClientRect();
  const s = mapLayout(box.width, box.height).square(column, row);
  return [s.x + s.w / 2, s.y + s.h / 2];
}
mapCanvas.addEventListener("pointermove", (event) => {
  const point = mapPointAt(event);
  mapTip.hidden = !point;
  if (!point) return;
  mapTip.textContent = pageMap.tip(...point);
  const box = mapCanvas.getBoundingClientRect();
  const x = event.clientX - box.left;
  mapTip.style.left = `${Math.min(x + 14, box.width - 200)}px`;
  mapTip.style.top = `${event.clientY - box.top + 16}px`;
});
mapCanvas.addEventListener("pointerleave", () => { mapTip.hidden = true; });
function openMapPoint(column, row) {
  const text = pageMap.pointRunFile(column, row);
  if (!text) return;
  act(() => {
    const error = run.openRun(text, "the map's point");
    if (error) return say(error);
    if (run.timerEnabled()) form.click("B_stop");
    announce("Opened the point's world, stopped: Start runs it.");
  });
}
mapCanvas.addEventListener("click", (event) => {
  const point = mapPointAt(event);
  if (point) openMapPoint(...point);
});
function focusMapPoint(point) {
  mapFocus = point;
  mapDirty = true;
  const text = pageMap.tip(...point);
  mapField("mapPoint").textContent = text;
  speak(text);
}
mapCanvas.addEventListener("keydown", (event) => {
  if (!pageMap.made()) return;
  const [columns, rows] = [pageMap.columns(), pageMap.rows()];
  const [c, r] = mapFocus || [0, 0];
  const moves = { ArrowLeft: [c - 1, r], ArrowRight: [c + 1, r], ArrowUp: [c, r + 1], ArrowDown: [c, r - 1],
                  Home: [0, r], End: [columns - 1, r], PageUp: [c, rows - 1], PageDown: [c, 0] };
  if (moves[event.key]) {
    const [nc, nr] = moves[event.key];
    focusMapPoint(mapFocus ? [Math.max(0, Math.min(columns - 1, nc)), Math.max(0, Math.min(rows - 1, nr))] : [0, 0]);
  } else if ((event.key === "Enter" || event.key === " ") && mapFocus) {
    openMapPoint(...mapFocus);
  } else return;
  event.preventDefault();
});

// --- Saves and copies -----------------------------------------------------------------------
function hasMap(complete) {
  if (!pageMap.made()) {
    say("There is no map yet: View > Map, then Map.");
    return false;
  }
  if (complete && pageMap.done() < pageMap.runs()) {
    say(`The map is not done yet: ${pageMap.done()} of ${pageMap.runs()} worlds.`);
    return false;
  }
  return true;
}
panelEntries.set(mapPanel, "map");
Object.assign(actions, {
  map: () => togglePanel(mapPanel),
  saveMap: () => hasMap(false) && saveSvgAsPng("the map", "tomvelar-map.png", mapSvg()),
  saveMapSvg: () => hasMap(false) && saveText("the map", "tomvelar-map.svg", mapSvg(), "image/svg+xml"),
  saveMapData: () => hasMap(true) && saveText("the map's data", "tomvelar-map.csv", pageMap.table()),
  copyMapCommand: () => hasMap(false) && copy(pageMap.command(), "the tomvelar-batch command that writes the map's data"),
  copyMapLink: () => hasMap(false) &&
    copy(`${location.href.split(/[?#]/)[0]}?${pageMap.link()}`, "the link to this map"),
});
