// The page's script: the picture, and the panels beside the form (the plots
// and the inspector).
// --- The picture -------------------------------------------------------------------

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
}

function frame() {
  if (run.ticks() !== shownTicks) {
    sync();
    draw();
  } else {
    showStatus();
  }
  if (!plotsPanel.hidden) plots.refresh();
  requestAnimationFrame(frame);
}

// --- Panels: the plots and the inspector ---------------------------------------------------
const plotsPanel = document.getElementById("plots");
function togglePanel(panel) {
  panel.hidden = !panel.hidden;
  document.getElementById("panels").classList.toggle("shown", !!document.querySelector("#panels section:not([hidden])"));
  layout();
}

// The four statistics against the tick, with the parameters' changes
// marked, and the largest markets' shares now.
const plots = (() => {
  // Title, axis, colour, and the y range: from 0 (or the least value) to
  // a little above the most, so that a constant series shows clear of the
  // frame; shares and the index never above 1.
  const looks = [
    ["Markets with customers", "markets", "#1f5fa8", 0, null],
    ["Largest market's share of cells", "share", "#c83c1e", 0, 1],
    ["Herfindahl–Hirschman index", "HHI", "#148c3c", 0, 1],
    ["Customer-weighted mean price", "price", "#8232aa", null, null],
  ];
  const charts = [];
  let markers = [];
  const holder = document.getElementById("charts");
  // Change markers: a dashed line at each tick, its text on top.
  const markerPlugin = {
    hooks: {
      draw: (u) => {
        const context = u.ctx;
        context.save();
        context.strokeStyle = "#888";
        context.fillStyle = "#444";
        context.setLineDash([4, 3]);
        context.font = `${10 * devicePixelRatio}px sans-serif`;
        for (const [tick, text] of markers) {
          const x = u.valToPos(tick, "x", true);
          if (x < u.bbox.left || x > u.bbox.left + u.bbox.width) continue;
          context.beginPath();
          context.moveTo(x, u.bbox.top);
          context.lineTo(x, u.bbox.top + u.bbox.height);
          context.stroke();
          context.fillText(text, x + 3, u.bbox.top + 10 * devicePixelRatio);
        }
        context.restore();
      },
    },
  };
  for (const [title, axis, color, floor, ceiling] of looks) {
    const box = document.createElement("div");
    holder.append(box);
    const range = (u, least, most) => {
      if (least === null || most === null) return [floor ?? 0, ceiling ?? 1];
      const low = floor ?? least;
      const room = Math.max((most - low) * 0.1, Math.abs(most) * 0.05, 1e-9);
      return [floor ?? least - room, ceiling !== null ? Math.min(ceiling, most + room) : most + room];
    };
    charts.push(new uPlot({
      title, width: 310, height: 150, plugins: [markerPlugin],
      scales: { x: { time: false }, y: { range } },
      axes: [{ label: "tick" }, { label: axis }],
      series: [{ label: "tick" }, { label: axis, stroke: color, width: 1.5 },
               { label: "least", stroke: color, width: 0.5, show: false }],
      legend: { show: false },
    }, [[], [], []], box));
  }
  const shares = document.createElement("div");
  shares.id = "shares";
  holder.append(shares);
  let revision = "";
  return {
    refresh() {
      const data = views.plots();
      if (data === revision) return;
      revision = data;
      const { series, markers: changes, shares: bars } = JSON.parse(data);
      markers = changes;
      series.forEach((points, k) => {
        // A point stands for its ticks' most and least values.
        const ticks = points.map((p) => p[1]);
        const most = points.map((p) => p[3]);
        const least = points.map((p) => p[2]);
        charts[k].setData([ticks, most, least]);
      });
      shares.replaceChildren(...bars.map(([market, share, color]) => {
        const bar = document.createElement("div");
        bar.className = "share";
        bar.title = `market ${market}: ${(share * 100).toPrecision(4)} % of the cells`;
        bar.innerHTML = `<span class="swatch" style="background:${color};width:${(share * 100).toFixed(2)}%"></span><span>${market}</span>`;
        return bar;
      }));
    },
  };
})();

// The inspector: what a cell pays, or a market, under the pointer.
// A click keeps what it points at in the panel until the next click.
let pinned = false;
function followPointer(canvas) {
  // Four significant digits, without zeros after the point.
  const readable = (value) => {
    const text = Number(value).toPrecision(4);
    return text.includes(".") ? text.replace(/\.?0+(?=e|$)/, "") : text;
  };
  canvas.addEventListener("click", (event) => {
    pinned = false;
    canvas.dispatchEvent(new MouseEvent("mousemove", event));
    pinned = true;
    const panel = document.getElementById("inspector");
    if (panel.hidden) togglePanel(panel);
  });
  canvas.addEventListener("mousemove", (event) => {
    const box = canvas.getBoundingClientRect();
    const found = JSON.parse(views.inspect(Math.floor(event.clientX - box.left), Math.floor(event.clientY - box.top)));
    let text = "";
    if (found && found.row !== undefined)
      text = `row ${found.row}, column ${found.col}: market ${found.market}, price ${readable(found.price)}, ` +
             `travel ${readable(found.travel)} (distance ${found.distance}), total ${readable(found.total)}`;
    else if (found)
      text = `market ${found.market} at ${found.x}, ${found.y}: ${found.cells} cells, price ${readable(found.price)}`;
    if (text) note(text);
    if (pinned) return;
    document.getElementById("inspected").textContent = text || "Point at the picture: a cell, or a market's disc.";
  });
}
