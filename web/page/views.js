// The page's script: the picture, and the panels beside the form (the guide,
// the inspector and the plots).
// --- The picture -------------------------------------------------------------------

let pictureDraws = 0;  // pictures put on the canvas so far
function draw() {
  shownTicks = run.ticks();
  if (!pictureCanvas) return;
  if (!views.pictureChanged() && !forceDraw) return;
  forceDraw = false;
  const width = views.pictureWidth();
  const height = views.pictureHeight();
  if (width === 0 || height === 0) return;
  // A view of the module's memory, made anew each time: the memory may grow.
  const pixels = new Uint8ClampedArray(module.HEAPU8.buffer, views.picture(), width * height * 4);
  pictureCanvas.getContext("2d").putImageData(new ImageData(pixels, width, height), 0, 0);
  ++pictureDraws;
}

function frame() {
  if (run.ticks() !== shownTicks) {
    sync();
    draw();
  } else {
    showStatus();
  }
  if (!plotsPanel.hidden) plots.refresh();
  if (!inspectorPanel.hidden) inspector.refresh();
  refreshMap();
  drawLarge();
  requestAnimationFrame(frame);
}

// --- Panels: the guide, the inspector and the plots -----------------------------------------
const guidePanel = document.getElementById("guide");
const plotsPanel = document.getElementById("plots");
const inspectorPanel = document.getElementById("inspector");
const panelEntries = new Map([[guidePanel, "guide"], [inspectorPanel, "inspector"], [plotsPanel, "plots"]]);
function setPanel(panel, shown) {
  panel.hidden = !shown;
  document.querySelector(`[data-do="${panelEntries.get(panel)}"]`).setAttribute("aria-checked", String(shown));
  document.getElementById("panels").classList.toggle("shown", !!document.querySelector("#panels section:not([hidden])"));
  if (shown && panel === guidePanel) drawGuide();
  // The map wants room: the panels are wider while it is shown.
  document.getElementById("panels").classList.toggle("wide", !mapPanel.hidden);
  if (shown && panel === mapPanel) mapDirty = true;
  layout();
  if (shown && panel === plotsPanel) plots.refresh(true);
}
function showPanel(panel) {
  setPanel(panel, true);
  panel.scrollIntoView({ block: "nearest" });
}
function togglePanel(panel) { setPanel(panel, panel.hidden); }

// Four significant digits, without zeros after the point.
function readable(value) {
  const text = Number(value).toPrecision(4);
  return text.includes(".") ? text.replace(/\.?0+(?=e|$)/, "") : text;
}

// Ticks for an axis from `low` to `high`: about `count` steps of 1, 2 or 5
// times a power of ten.
function niceTicks(low, high, count) {
  const raw = (high - low) / Math.max(count, 1);
  if (!(raw > 0)) return [low];
  const power = Math.pow(10, Math.floor(Math.log10(raw)));
  const step = [1, 2, 5, 10].map((f) => f * power).find((s) => s >= raw);
  const ticks = [];
  for (let v = Math.ceil(low / step) * step; v <= high + step * 1e-9; v += step)
    ticks.push(Number(v.toPrecision(12)));
  // An axis with one number says nothing of its scale.
  return ticks.length < 2 && count < 16 ? niceTicks(low, high, count * 2) : ticks;
}
// Where the marks' labels go: on the first of `rows` rows where a label
// fits beside its own line (`gap` right of it, else left), between `left`
// and `right`, over no label placed before; the latest marks first. Lines
// are x positions (null for a mark out of view), widths the labels'.
function placeLabels(lines, widths, left, right, rows, gap, margin) {
  const taken = Array.from({ length: rows }, () => []);
  const clear = (from, to, row) => from >= left + margin && to <= right - margin &&
    taken[row].every(([a, b]) => to + 4 * margin <= a || from >= b + 4 * margin);
  const placed = [];
  for (let i = lines.length - 1; i >= 0; i--) {
    const x = lines[i];
    if (x === null) continue;
    for (let row = 0; row < rows; row++) {
      let from = null;
      if (clear(x + gap, x + gap + widths[i], row)) from = x + gap;
      else if (clear(x - gap - widths[i], x - gap, row)) from = x - gap - widths[i];
      if (from === null) continue;
      taken[row].push([from, from + widths[i]]);
      placed.push({ index: i, row, from });
      break;
    }
  }
  return placed;
}

// A chart of a series over ticks (uPlot): each point stands for its ticks'
// least and most value; the changes of the parameters marked as dashed
// lines with their labels beside them; the value under the pointer told
// below the title; the wheel zooms on the ticks, a drag moves along them,
// a double click shows every tick again, always within the ticks there are.
function seriesChart(holder, { title, axis, color, floor, ceiling, meaning }) {
  const box = document.createElement("figure");
  box.className = "chart";
  const readout = document.createElement("figcaption");
  readout.className = "readout";
  box.title = [meaning, lesson.charts.use].filter(Boolean).join(" ");
  holder.append(box);
  let markers = [];
  let zoom = null;  // [from, to] while zoomed
  let all = [0, 1];
  const range = (u, least, most) => {
    if (least === null || most === null) return [floor ?? 0, ceiling ?? 1];
    // Room beyond values that reach an end, so that no line hides in the
    // frame (a share of 1, a constant price).
    const low = floor ?? least;
    const room = Math.max((most - low) * 0.08, Math.abs(most) * 0.04, 1e-9);
    const high = ceiling === null ? most + room
                                  : most >= ceiling ? ceiling + (ceiling - low) * 0.06 : Math.min(ceiling, most + room);
    const bottom = floor === null ? least - room : least <= floor ? floor - (high - floor) * 0.04 : floor;
    return [bottom, high];
  };
  // Labels on the first of a few rows at the plot's top where they fit beside
  // their own line, within the plot, over no other label; the latest first.
  const placed = [];
  const markerPlugin = {
    hooks: {
      draw: (u) => {
        const context = u.ctx;
        const ratio = devicePixelRatio;
        context.save();
        context.strokeStyle = "#666";
        context.setLineDash([4 * ratio, 3 * ratio]);
        context.font = `${10 * ratio}px sans-serif`;
        context.textAlign = "left";
        context.textBaseline = "alphabetic";
        const left = u.bbox.left;
        const right = u.bbox.left + u.bbox.width;
        const high = 12 * ratio;
        const rows = Math.max(1, Math.min(4, Math.floor(u.bbox.height * 0.4 / high)));
        placed.length = 0;
        const lines = markers.map(([tick]) => {
          const x = u.valToPos(tick, "x", true);
          return x >= left && x <= right ? x : null;
        });
        lines.forEach((x) => {
          if (x === null) return;
          context.beginPath();
          context.moveTo(x, u.bbox.top);
          context.lineTo(x, u.bbox.top + u.bbox.height);
          context.stroke();
        });
        context.setLineDash([]);
        const widths = markers.map(([, label]) => context.measureText(label).width + 4 * ratio);
        for (const { index, row, from } of placeLabels(lines, widths, left, right, rows, 3 * ratio, ratio)) {
          const top = u.bbox.top + ratio + row * high;
          context.fillStyle = "rgba(255,255,255,0.85)";
          context.fillRect(from, top, widths[index], high);
          context.fillStyle = "#333";
          context.fillText(markers[index][1], from + 2 * ratio, top + 9.5 * ratio);
          placed.push({ index, left: from / ratio, right: (from + widths[index]) / ratio,
                        line: lines[index] / ratio, top: top / ratio, bottom: (top + high) / ratio });
        }
        context.restore();
      },
      setCursor: (u) => {
        const i = u.cursor.idx;
        if (i === null || i === undefined || u.data[0][i] === undefined) {
          readout.textContent = "\u00a0";
          return;
        }
        const most = u.data[1][i];
        const least = u.data[2][i];
        readout.textContent = `tick ${u.data[0][i]}: ` +
          (least === most ? readable(most) : `${readable(least)} to ${readable(most)}`);
      },
    },
  };
  const chart = new uPlot({
    title, width: 300, height: 150, plugins: [markerPlugin],
    cursor: { drag: { x: false, y: false } },
    scales: { x: { time: false, range: (u, a, b) => zoom || [a, b] }, y: { range } },
    axes: [{ label: "tick", size: 34,
             splits: (u, i, min, max) => niceTicks(min, max, Math.max(1, Math.floor(u.bbox.width / devicePixelRatio / 70))) },
           { label: axis, size: 50, splits: (u, i, min, max) => niceTicks(min, max, 3),
             values: (u, splits) => splits.map(readable) }],
    series: [{ label: "tick" }, { label: axis, stroke: color, width: 1.5 },
             { label: "least", stroke: color, width: 0.5 }],
    legend: { show: false },
  }, [[], [], []], box);
  box.insertBefore(readout, chart.root.nextSibling);
  readout.textContent = "\u00a0";
  // Within the ticks there are, never less than two of them.
  const showTicks = (from, to) => {
    const span = Math.min(Math.max(to - from, 2), all[1] - all[0]);
    from = Math.min(Math.max(from, all[0]), all[1] - span);
    zoom = span >= all[1] - all[0] ? null : [from, from + span];
    chart.setScale("x", { min: zoom ? zoom[0] : all[0], max: zoom ? zoom[1] : all[1] });
  };
  const over = chart.over;
  over.addEventListener("wheel", (event) => {
    event.preventDefault();
    const [first, last] = zoom || all;
    const at = chart.posToVal(event.offsetX, "x");
    const factor = Math.pow(0.8, -event.deltaY / 100);
    const span = (last - first) * factor;
    showTicks(at - (at - first) * span / (last - first), at - (at - first) * span / (last - first) + span);
  }, { passive: false });
  let dragged = null;
  over.addEventListener("pointerdown", (event) => { if (zoom) dragged = event.clientX; });
  window.addEventListener("pointerup", () => { dragged = null; });
  over.addEventListener("pointermove", (event) => {
    if (dragged === null) return;
    const shift = (event.clientX - dragged) / over.clientWidth * (zoom[1] - zoom[0]);
    dragged = event.clientX;
    showTicks(zoom[0] - shift, zoom[1] - shift);
  });
  over.addEventListener("dblclick", () => showTicks(all[0], all[1]));
  return {
    chart,
    setData(ticks, most, least, changes) {
      markers = changes;
      all = ticks.length > 0 ? [ticks[0], Math.max(ticks[ticks.length - 1], ticks[0] + 1)] : [0, 1];
      chart.setData([ticks, most, least]);
      if (zoom) showTicks(zoom[0], zoom[1]);
    },
    resize(width) { chart.setSize({ width, height: 150 }); },
    markerLabels: () => placed.slice(),
    markers: () => markers,
    zoomed: () => zoom,
  };
}

// The measures against the tick, with the parameters' changes marked, and
// the largest markets' shares now.
const plots = (() => {
  const looks = JSON.parse(module.PageViews.measures());
  const holder = document.getElementById("charts");
  const charts = looks.map(({ name, colour: color, floor, ceiling }) => {
    const measure = measureOf(name);
    return seriesChart(holder, { title: measure.title, axis: measure.axis, color, floor, ceiling,
                                 meaning: measure.meaning });
  });
  const sharesTitle = document.createElement("h3");
  sharesTitle.textContent = lesson.charts.shares;
  const shares = document.createElement("div");
  shares.id = "shares";
  holder.append(sharesTitle, shares);
  let revision = "";
  let width = 0;
  let data = null;
  return {
    charts,
    refresh(anew) {
      const room = Math.max(200, Math.floor(holder.clientWidth) - 4);
      if (room !== width) {
        width = room;
        for (const c of charts) c.resize(width);
        anew = true;
      }
      const text = views.plots();
      if (text === revision && !anew) return;
      revision = text;
      data = JSON.parse(text);
      const { series, markers, shares: bars } = data;
      series.forEach((points, k) => {
        // A point stands for its ticks' most and least values.
        charts[k].setData(points.map((p) => p[1]), points.map((p) => p[3]), points.map((p) => p[2]),
                          markers);
      });
      shares.replaceChildren(...bars.map(([market, share, color]) => {
        const bar = document.createElement("div");
        bar.className = "share";
        const percent = (share * 100).toPrecision(4);
        bar.title = `market ${market}: ${percent} % of the cells`;
        bar.setAttribute("role", "img");
        bar.setAttribute("aria-label", bar.title);
        bar.innerHTML = `<span class="name">${market}</span><span class="swatch" style="background:${color};width:${(share * 100).toFixed(2)}%"></span><span class="value">${readable(share * 100)} %</span>`;
        return bar;
      }));
    },
    data: () => data,
    // The largest markets' shares now, [market, share, colour], largest first.
    sharesNow: () => JSON.parse(views.plots()).shares,
  };
})();

// --- The inspector ------------------------------------------------------------------------
// Hovering tells what the cell under the pointer pays; a click selects a
// market, whose area is outlined on the picture and whose state (exact) and
// history over the run the panel shows.
const inspector = (() => {
  const cellText = document.getElementById("inspected");
  const marketText = document.getElementById("market");
  const swatch = document.getElementById("swatch");
  const holder = document.getElementById("marketCharts");
  const price = seriesChart(holder, { title: lesson.charts.price, axis: "price", color: "#c83c1e",
                                      floor: null, ceiling: null });
  const cells = seriesChart(holder, { title: lesson.charts.customers, axis: "cells", color: "#1f5fa8",
                                      floor: 0, ceiling: null });
  let selected = null;
  let outline = null;  // the canvas over the picture
  let shown = "";
  let width = 0;
  const exactList = (pairs) => pairs.map(([name, value, exact]) =>
    `<dt>${name}</dt><dd>${value}${exact !== undefined && exact !== value ? ` <span class="exact" title="exact">(${exact})</span>` : ""}</dd>`).join("");
  function drawOutline() {
    if (!pictureCanvas) return;
    if (!outline || outline.parentElement !== pictureCanvas.parentElement) {
      outline = document.createElement("canvas");
      outline.className = "outline";
      outline.setAttribute("aria-hidden", "true");
      pictureCanvas.parentElement.append(outline);
    }
    outline.width = pictureCanvas.width;
    outline.height = pictureCanvas.height;
    outline.style.left = pictureCanvas.style.left;
    outline.style.top = pictureCanvas.style.top;
    const context = outline.getContext("2d");
    context.clearRect(0, 0, outline.width, outline.height);
    if (selected === null) return;
    const edges = JSON.parse(views.outline(selected));
    context.lineWidth = 1;
    for (const [color, dash] of [["#fff", []], ["#000", [3, 3]]]) {
      context.strokeStyle = color;
      context.setLineDash(dash);
      context.beginPath();
      for (const [x1, y1, x2, y2] of edges) {
        context.moveTo(x1 + 0.5, y1 + 0.5);
        context.lineTo(x2 + 0.5, y2 + 0.5);
      }
      context.stroke();
    }
  }
  return {
    hover(found) {
      let text = "";
      if (found && found.row !== undefined) {
        cellText.innerHTML = `<dl>${exactList([
          ["cell", `row ${found.row}, column ${found.col}`],
          ["market", String(found.market)],
          ["price", readable(found.price), String(found.price)],
          ["travel cost", `${readable(found.travel)} (${found.distance} ${found.distance === 1 ? "pixel" : "pixels"})`,
           `${found.travel} (${found.distance})`],
          ["total", readable(found.total), String(found.total)]])}</dl>`;
        text = `row ${found.row}, column ${found.col}: market ${found.market}, price ${readable(found.price)}, ` +
               `travel ${readable(found.travel)} (distance ${found.distance}), total ${readable(found.total)}`;
      } else if (found) {
        cellText.textContent = `market ${found.market}`;
        text = `market ${found.market} at ${found.x}, ${found.y}: ${found.cells} cells, price ${readable(found.price)}`;
      } else {
        cellText.textContent = "Point at the picture.";
      }
      return text;
    },
    select(market) {
      selected = market;
      shown = "";
      this.refresh();
    },
    selected: () => selected,
    setUp() { selected = null; shown = ""; this.refresh(); },
    refresh() {
      const room = Math.max(200, Math.floor(holder.clientWidth) - 4);
      if (room !== width && !inspectorPanel.hidden) {
        width = room;
        price.resize(width);
        cells.resize(width);
      }
      const key = `${run.ticks()}:${selected}:${pictureDraws}`;
      if (key === shown) return;
      shown = key;
      drawOutline();
      if (selected === null) {
        marketText.textContent = "Click the picture to select a market.";
        swatch.style.background = "none";
        price.setData([], [], [], []);
        cells.setData([], [], [], []);
        return;
      }
      const info = JSON.parse(views.market(selected));
      if (!info) return;
      const now = info.now;
      swatch.style.background = now.color;
      marketText.innerHTML = `<dl>${exactList([
        ["index", String(now.market)], ["position", `${now.x}, ${now.y}`], ["colour", now.color],
        ["customers", `${now.cells} ${now.cells === 1 ? "cell" : "cells"}`],
        ["price", readable(now.price), String(now.price)]])}</dl>`;
      const series = (points) => [points.map((p) => p[1]), points.map((p) => p[3]), points.map((p) => p[2])];
      price.setData(...series(info.prices), []);
      cells.setData(...series(info.cells), []);
    },
  };
})();

// What lies under the pointer on the picture; a click selects its market.
function followPointer(canvas) {
  const found = (event) => {
    const box = canvas.getBoundingClientRect();
    return JSON.parse(views.inspect(Math.floor((event.clientX - box.left) * canvas.width / box.width),
                                    Math.floor((event.clientY - box.top) * canvas.height / box.height)));
  };
  canvas.addEventListener("click", (event) => {
    const at = found(event);
    inspector.select(at ? at.market : null);
    if (at && inspectorPanel.hidden) showPanel(inspectorPanel);
  });
  canvas.addEventListener("mousemove", (event) => {
    const text = inspector.hover(found(event));
    if (text) note(text);
  });
}
