// The page's script: saves. Each save is written a piece at a time as it is
// made, where the browser lets a page write a file (the File System Access
// API); elsewhere its pieces are gathered for one download, up to a limit.
// One save at a time, with its progress and Cancel in the status line; a
// failure is a message, and the next save can start at once.

// The most a browser without the File System Access API is asked to hold
// for one download.
const kWholeSaveLimit = 512 * 1024 * 1024;
const kSavePiece = 1 << 20;
const savingBox = document.getElementById("saving");
let saving = null;  // the save under way

function download(name, blob) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// Where a save goes: { write(bytes), close(), abort() }, or null when the
// user chose no file. Called in the user's gesture, which the file dialog
// needs; a browser that refuses the dialog (no gesture) gets a download.
async function saveTarget(name, type) {
  if (typeof window.showSaveFilePicker === "function") {
    let handle = null;
    try {
      const extension = name.slice(name.lastIndexOf("."));
      handle = await window.showSaveFilePicker({
        suggestedName: name,
        types: [{ description: extension.slice(1).toUpperCase(), accept: { [type]: [extension] } }],
      });
    } catch (error) {
      if (error.name === "AbortError") return null;
    }
    if (handle) {
      const file = await handle.createWritable();
      return { write: (bytes) => file.write(bytes), close: () => file.close(), abort: () => file.abort() };
    }
  }
  let parts = [];
  let size = 0;
  return {
    async write(bytes) {
      size += bytes.byteLength;
      if (size > kWholeSaveLimit)
        throw new Error(`this browser can save a file only whole, and this one is over ` +
                        `${kWholeSaveLimit >> 20} MB; Chromium, Chrome or Edge write it in pieces, ` +
                        `and File > Copy command gives the tomvelar-batch command that writes it`);
      parts.push(new Blob([bytes]));
    },
    async close() { download(name, new Blob(parts, { type })); },
    async abort() { parts = []; },
  };
}

// Saves what `pieces(job)` yields (Uint8Arrays) as `name`. `what` names it
// in the status line and in messages ("the data of 430 ticks"). A job's
// `stop` is called when it is cancelled or fails.
async function save(what, name, type, pieces) {
  if (saving) return say(`${capitalized(saving.what)} is being saved: wait for it, or Cancel it.`);
  const job = { what, cancelled: false, stop: () => {}, done: 0, largestPiece: 0, workerMemory: 0 };
  saving = job;
  const target = saveTarget(name, type);  // now, in the user's gesture
  showSaving(job);
  let sink = null;
  try {
    sink = await target;
    if (!sink) return announce(`${capitalized(what)}: not saved.`);
    for await (const piece of pieces(job)) {
      if (job.cancelled) break;
      job.largestPiece = Math.max(job.largestPiece, piece.byteLength);
      await sink.write(piece);
    }
    if (job.cancelled) {
      await sink.abort();
      announce(`Saving ${what}: cancelled.`);
    } else {
      await sink.close();
      announce(`Saved ${what}.`);
    }
  } catch (error) {
    job.stop();
    if (sink) await sink.abort().catch(() => {});
    say(`Could not save ${what}: ${error && error.message ? error.message : String(error)}.`);
  } finally {
    saving = null;
    showSaving(null);
    // What the save held at most, for the tests and the curious.
    window.tomvelar.lastSave = { largestPiece: job.largestPiece, workerMemory: job.workerMemory };
  }
}
function capitalized(text) { return text.charAt(0).toUpperCase() + text.slice(1); }

// The save under way in the status line: what, how far, and Cancel.
function showSaving(job) {
  savingBox.hidden = !job;
  if (!job) return;
  savingBox.querySelector("span").textContent = `Saving ${job.what}`;
  const bar = savingBox.querySelector("progress");
  if (job.done > 0) bar.value = job.done;
  else bar.removeAttribute("value");  // not begun: a bar that only says "busy"
}
savingBox.querySelector("button").addEventListener("click", () => {
  if (!saving) return;
  saving.cancelled = true;
  saving.stop();
});

// A text (a run file, the cells) in pieces.
function* textPieces(text) {
  const bytes = new TextEncoder().encode(text);
  for (let at = 0; at < bytes.length; at += kSavePiece) yield bytes.subarray(at, at + kSavePiece);
}
function saveText(what, name, text, type = "text/csv") {
  return save(what, name, type, function* () { yield* textPieces(text); });
}

// The picture tomvelar-batch --frame writes, as PNG.
function picturePng() {
  const width = run.frameWidth();
  const height = run.frameHeight();
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const pixels = new Uint8ClampedArray(run.frame());
  canvas.getContext("2d").putImageData(new ImageData(pixels, width, height), 0, 0);
  return new Promise((resolve) => canvas.toBlob(resolve, "image/png"));
}
function savePicture() {
  const png = picturePng();
  return save("the picture", "tomvelar.png", "image/png", async function* () {
    yield new Uint8Array(await (await png).arrayBuffer());
  });
}

// A worker that runs `body` with the page's module, which the page carries
// inline: no file to fetch, so it works from disk too.
function moduleWorker(body) {
  const source = document.getElementById("module").textContent + `\n(${body})();`;
  const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
  return { worker: new Worker(url), url };
}

// The worker that makes a run's rows, a piece each time it is asked: the
// module's PageRows, the rows tomvelar-batch --schedule gives.
function rowsWorker() {
  TomvelarModule().then((module) => {
    const rows = new module.PageRows();
    const give = () => {
      const piece = rows.next(1 << 20, 200).slice();  // out of the module's memory
      postMessage({ piece: piece.buffer, done: rows.ticksDone(), last: rows.finished(),
                    memory: module.HEAPU8.length }, [piece.buffer]);
    };
    onmessage = ({ data }) => {
      if (data === "more") return give();
      const error = rows.open(data.run, data.ticks, data.summary);
      if (error) postMessage({ error });
      else give();
    };
    postMessage({ ready: true });
  });
}

// The rows of the run so far, each piece made in the worker while the one
// before is written: at most a piece written, one waiting and one in the
// making, whatever the run's size.
async function* rowPieces(job, request) {
  const { worker, url } = moduleWorker(rowsWorker);
  const inbox = [];
  let failure = null;
  let wake = () => {};
  const arrived = () => wake();
  worker.onmessage = ({ data }) => {
    if (data.ready) return worker.postMessage(request);
    if (data.error) failure = new Error(data.error);
    else inbox.push(data);
    arrived();
  };
  worker.onerror = (event) => {
    event.preventDefault();
    failure = new Error(`the computation stopped (${event.message || "the worker failed"})`);
    arrived();
  };
  job.stop = () => { worker.terminate(); arrived(); };
  try {
    for (;;) {
      while (inbox.length === 0 && !failure && !job.cancelled)
        await new Promise((resolve) => { wake = resolve; });
      if (failure) throw failure;
      if (job.cancelled) return;
      const message = inbox.shift();
      if (!message.last) worker.postMessage("more");  // the next piece, while this one is written
      job.done = request.ticks > 0 ? message.done / request.ticks : 1;
      job.workerMemory = Math.max(job.workerMemory, message.memory);
      showSaving(job);
      yield new Uint8Array(message.piece);
      if (message.last) return;
    }
  } finally {
    worker.terminate();
    URL.revokeObjectURL(url);
  }
}
// Save data and Save plot data: the rows of the run so far, per market or
// as summary rows.
function saveRows(summary) {
  const ticks = run.ticks();
  const request = { run: run.runFile(), ticks, summary };
  return save(`the ${summary ? "plot data" : "data"} of ${ticks} ticks`,
              summary ? "tomvelar-summary.csv" : "tomvelar-data.csv", "text/csv",
              (job) => rowPieces(job, request));
}

// --- Save plot: the plots as a drawing (SVG) or a picture (PNG) ----------------------------
// Drawn from the same numbers the panel shows: the four charts with their
// axes and marks, the shares now, and a caption that says which run it is.
function plotSvg() {
  const data = plots.data();
  const escape = (text) => String(text).replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
  const W = 640;
  const chartW = 310;
  const chartH = 180;
  const parts = [];
  const measure = document.createElement("canvas").getContext("2d");
  measure.font = "10px sans-serif";
  const text = (x, y, value, extra = "") =>
    parts.push(`<text x="${x.toFixed(1)}" y="${y.toFixed(1)}" ${extra}>${escape(value)}</text>`);
  plots.charts.forEach((c, k) => {
    const u = c.chart;
    const ox = (k % 2) * (chartW + 10) + 5;
    const oy = Math.floor(k / 2) * (chartH + 10) + 5;
    const box = { left: ox + 48, top: oy + 22, width: chartW - 58, height: chartH - 60 };
    const [x0, x1] = [u.scales.x.min ?? 0, u.scales.x.max ?? 1];
    const [y0, y1] = [u.scales.y.min ?? 0, u.scales.y.max ?? 1];
    const px = (v) => box.left + (v - x0) / (x1 - x0 || 1) * box.width;
    const py = (v) => box.top + box.height - (v - y0) / (y1 - y0 || 1) * box.height;
    text(ox + chartW / 2, oy + 14, u.root.querySelector(".u-title").textContent,
         'text-anchor="middle" font-weight="bold" font-size="12"');
    parts.push(`<rect x="${box.left}" y="${box.top}" width="${box.width}" height="${box.height}" fill="none" stroke="#bbb"/>`);
    for (const v of niceTicks(x0, x1, 4)) {
      text(px(v), box.top + box.height + 13, v, 'text-anchor="middle" font-size="10"');
    }
    for (const v of niceTicks(y0, y1, 3)) {
      parts.push(`<line x1="${box.left}" x2="${box.left + box.width}" y1="${py(v).toFixed(1)}" y2="${py(v).toFixed(1)}" stroke="#eee"/>`);
      text(box.left - 4, py(v) + 3, readable(v), 'text-anchor="end" font-size="10"');
    }
    text(box.left + box.width / 2, box.top + box.height + 27, "tick", 'text-anchor="middle" font-size="10"');
    text(ox + 10, box.top + box.height / 2, u.series[1].label,
         `text-anchor="middle" font-size="10" transform="rotate(-90 ${ox + 10} ${box.top + box.height / 2})"`);
    const [ticks, most, least] = u.data;
    for (const [values, width] of [[most, 1.5], [least, 0.5]]) {
      const points = ticks.map((t, i) => `${px(t).toFixed(1)},${py(values[i]).toFixed(1)}`).join(" ");
      if (points) parts.push(`<polyline points="${points}" fill="none" stroke="${u.series[1].stroke()}" stroke-width="${width}"/>`);
    }
    for (const [tick, label] of c.markers()) {
      if (tick < x0 || tick > x1) continue;
      const x = px(tick).toFixed(1);
      parts.push(`<line x1="${x}" x2="${x}" y1="${box.top}" y2="${box.top + box.height}" stroke="#666" stroke-dasharray="4 3"/>`);
    }
    const lines = c.markers().map(([tick]) => (tick >= x0 && tick <= x1 ? px(tick) : null));
    const widths = c.markers().map(([, label]) => measure.measureText(label).width + 4);
    for (const { index, row, from } of placeLabels(lines, widths, box.left, box.left + box.width, 3, 3, 1)) {
      parts.push(`<rect x="${from.toFixed(1)}" y="${box.top + 1 + row * 12}" width="${widths[index].toFixed(1)}" height="12" fill="#fff" fill-opacity="0.85"/>`);
      text(from + 2, box.top + 10.5 + row * 12, c.markers()[index][1], 'font-size="10"');
    }
  });
  let y = 2 * (chartH + 10) + 20;
  text(W / 2, y, lesson.charts.shares, 'text-anchor="middle" font-weight="bold" font-size="12"');
  y += 8;
  for (const [market, share, color] of data ? data.shares : []) {
    parts.push(`<rect x="60" y="${y}" width="${(share * (W - 160)).toFixed(1)}" height="12" fill="${color}" stroke="#555"/>`);
    text(54, y + 10, market, 'text-anchor="end" font-size="10"');
    text(64 + share * (W - 160), y + 10, `${readable(share * 100)} %`, 'font-size="10"');
    y += 16;
  }
  y += 16;
  const caption = run.plotCaption();
  text(5, y, caption, 'font-size="10"');
  const H = y + 10;
  return `<?xml version="1.0" encoding="UTF-8"?>\n<svg xmlns="http://www.w3.org/2000/svg" width="${W}" height="${H}" viewBox="0 0 ${W} ${H}" font-family="sans-serif">\n<title>Tomvelar plots</title>\n<desc>${escape(caption)}</desc>\n<rect width="${W}" height="${H}" fill="#fff"/>\n${parts.join("\n")}\n</svg>\n`;
}
function savePlot(svg) {
  if (plotsPanel.hidden) showPanel(plotsPanel);
  plots.refresh(true);
  const drawing = plotSvg();
  if (svg) return saveText("the plots", "tomvelar-plots.svg", drawing, "image/svg+xml");
  return saveSvgAsPng("the plots", "tomvelar-plots.png", drawing);
}
// A drawing saved as a PNG picture, at twice its size.
function saveSvgAsPng(what, name, drawing) {
  const png = new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => {
      const canvas = document.createElement("canvas");
      canvas.width = image.width * 2;
      canvas.height = image.height * 2;
      const context = canvas.getContext("2d");
      context.scale(2, 2);
      context.drawImage(image, 0, 0);
      canvas.toBlob(resolve, "image/png");
    };
    image.onerror = () => reject(new Error("the drawing could not be made a picture"));
    image.src = "data:image/svg+xml;charset=utf-8," + encodeURIComponent(drawing);
  });
  return save(what, name, "image/png", async function* () {
    yield new Uint8Array(await (await png).arrayBuffer());
  });
}
