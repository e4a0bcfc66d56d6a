// The page's script: draws the form's controls where the form puts them,
// hands what the user does to the form, runs its timer, and offers around it
// what the desktop window offers: run control and speeds, the seed, saves,
// replays of run files, links, the plots and the inspector.
"use strict";

(async () => {
  const module = await TomvelarModule();
  const page = new module.Page();
  const root = document.getElementById("form");
  const messageBox = document.getElementById("message");
  const elements = new Map();  // control name -> element
  let pictureCanvas = null;
  let forceDraw = false;  // a new canvas shows nothing yet
  let shownTicks = -1;

  // --- The controls ------------------------------------------------------------
  function make(control) {
    let element;
    switch (control.kind) {
      case "button":
        element = document.createElement("button");
        element.type = "button";
        element.addEventListener("click", () => act(() => page.click(control.name)));
        break;
      case "edit":
        element = document.createElement("input");
        element.type = "text";
        element.spellcheck = false;
        element.addEventListener("input", () => act(() => page.setText(control.name, element.value)));
        break;
      case "updown": {
        element = document.createElement("div");
        for (const [text, direction, label] of [["\u25b2", 1, "up"], ["\u25bc", -1, "down"]]) {
          const arrow = document.createElement("button");
          arrow.type = "button";
          arrow.textContent = text;
          arrow.tabIndex = -1;
          arrow.setAttribute("aria-label", label);
          arrow.addEventListener("click", () => act(() => page.step(control.name, direction)));
          element.append(arrow);
        }
        break;
      }
      case "scrollbar":
        element = makeScrollBar(control);
        break;
      case "image":
        element = document.createElement("canvas");
        pictureCanvas = element;
        forceDraw = true;
        followPointer(element);
        break;
      case "group": {
        element = document.createElement("div");
        const caption = document.createElement("span");
        caption.classList.add("caption");
        element.append(caption);
        break;
      }
      default:
        element = document.createElement("div");
    }
    element.classList.add("control", control.kind);
    element.dataset.name = control.name;
    if (control.tab >= 0) element.tabIndex = control.tab + 1;
    return element;
  }

  // A scroll bar: arrows for a small change, the track for any position, and
  // the keys (arrows for a small change, Page Up / Page Down for a large one,
  // Home / End).
  function makeScrollBar(control) {
    const element = document.createElement("div");
    const less = document.createElement("button");
    const track = document.createElement("input");
    const more = document.createElement("button");
    less.type = more.type = "button";
    less.textContent = "\u25c0";
    more.textContent = "\u25b6";
    less.tabIndex = more.tabIndex = -1;
    less.setAttribute("aria-label", "less");
    more.setAttribute("aria-label", "more");
    track.type = "range";
    track.setAttribute("aria-label", control.name);
    const move = (position) => act(() => page.setPosition(control.name, position));
    const now = () => Number(track.value);
    less.addEventListener("click", () => move(now() - Number(track.dataset.small)));
    more.addEventListener("click", () => move(now() + Number(track.dataset.small)));
    track.addEventListener("input", () => move(now()));
    track.addEventListener("keydown", (event) => {
      const large = Number(track.dataset.large);
      if (event.key === "PageUp") move(now() - large);
      else if (event.key === "PageDown") move(now() + large);
      else return;
      event.preventDefault();
    });
    element.append(less, track, more);
    element.track = track;
    return element;
  }

  function update(control, element) {
    const style = element.style;
    style.left = control.left + "px";
    style.top = control.top + "px";
    style.width = control.width + "px";
    style.height = control.height + "px";
    if (control.font > 0) style.fontSize = control.font + "px";
    if (control.kind === "label" || control.kind === "group") style.color = control.fontColor;
    element.classList.toggle("center", control.align === "center");
    element.classList.toggle("right", control.align === "right");
    element.classList.toggle("border", !!control.border);
    element.classList.toggle("bevel", !!control.bevel && !control.border);
    if (control.kind === "button" || control.kind === "edit") element.disabled = !control.enabled;
    switch (control.kind) {
      case "button":
      case "label":
        if (element.textContent !== control.caption) element.textContent = control.caption;
        break;
      case "group":
        element.firstChild.textContent = control.caption;
        break;
      case "edit":
        if (element.value !== control.text) element.value = control.text;
        break;
      case "scrollbar": {
        const track = element.track;
        track.min = control.min;
        track.max = control.max;
        track.dataset.small = control.small;
        track.dataset.large = control.large;
        if (Number(track.value) !== control.position) track.value = control.position;
        break;
      }
      case "image":
        if (element.width !== control.width) element.width = control.width;
        if (element.height !== control.height) element.height = control.height;
        break;
    }
  }

  // Every control where the form has it now.
  function sync() {
    const controls = JSON.parse(page.controls());
    const seen = new Set();
    controls.forEach((control, index) => {
      seen.add(control.name);
      if (index === 0) return;  // the form is the page's area
      let element = elements.get(control.name);
      if (!element) {
        element = make(control);
        elements.set(control.name, element);
      }
      const parent = control.parent > 0 ? elements.get(controls[control.parent].name) : root;
      if (element.parentElement !== parent) parent.append(element);
      update(control, element);
    });
    for (const [name, element] of elements) {
      if (seen.has(name)) continue;
      element.remove();
      elements.delete(name);
      if (element === pictureCanvas) pictureCanvas = null;
    }
    showMessages();
    showStatus();
  }

  function act(what) {
    what();
    sync();
    draw();
  }

  // --- Messages, placed beside the form's panel as on the desktop ---------------
  function say(text) {
    messageBox.firstChild.textContent = text;
    messageBox.style.display = "block";
    const panel = elements.get("Panel1");
    const place = panel ? panel.getBoundingClientRect() : { right: 20, top: 40 };
    messageBox.style.left =
      Math.max(8, Math.min(place.right + 8, window.innerWidth - messageBox.offsetWidth - 8)) + "px";
    messageBox.style.top = Math.max(place.top, 32) + "px";
    messageBox.querySelector("button").focus();
  }
  function showMessages() {
    const messages = JSON.parse(page.takeMessages());
    if (messages.length > 0) say(messages[messages.length - 1]);
  }
  messageBox.querySelector("button").addEventListener("click", () => {
    messageBox.style.display = "none";
  });

  // --- The status line --------------------------------------------------------------
  // The desktop window's status bar, in the same words.
  function showStatus() {
    const status = JSON.parse(page.status());
    const notes = JSON.parse(page.takeNotes());
    if (notes.length > 0) note(notes[notes.length - 1]);
    document.getElementById("tick").textContent = status.tickText;
    document.getElementById("rate").textContent = status.rateText;
    document.getElementById("active").textContent = status.marketsText;
    document.getElementById("seed").textContent =
      `seed ${status.seed}` + (status.replaying ? ` \u00b7 replay: ${status.left} changes to come` : "");
  }
  let noteTimer = 0;
  function note(text) {
    const element = document.getElementById("note");
    element.textContent = text;
    clearTimeout(noteTimer);
    noteTimer = setTimeout(() => { element.textContent = ""; }, 8000);
  }

  // --- The picture -------------------------------------------------------------------
  function draw() {
    shownTicks = page.ticks();
    if (!pictureCanvas) return;
    if (!page.pictureChanged() && !forceDraw) return;
    forceDraw = false;
    const width = page.pictureWidth();
    const height = page.pictureHeight();
    if (width === 0 || height === 0) return;
    // A view of the module's memory, made anew each time: the memory may grow.
    const pixels = new Uint8ClampedArray(module.HEAPU8.buffer, page.picture(), width * height * 4);
    pictureCanvas.getContext("2d").putImageData(new ImageData(pixels, width, height), 0, 0);
  }

  function frame() {
    if (page.ticks() !== shownTicks) {
      sync();
      draw();
    } else {
      showStatus();
    }
    if (!plotsPanel.hidden) plots.refresh();
    requestAnimationFrame(frame);
  }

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
  slices.port1.onmessage = () => run();
  function run() {
    const now = performance.now();
    if (!page.timerEnabled()) {
      last = now;
      return setTimeout(run, 10);
    }
    if (speed === "fast") {
      page.fireFor(10);
      last = performance.now();
      return slices.port2.postMessage(0);
    }
    const interval = speed === "designed" ? Math.max(1, page.timerInterval()) : 1000 / speed;
    const due = Math.min(16, Math.floor((now - last) / interval));
    if (due > 0) {
      page.fire(due);
      last += due * interval;
    }
    if (now - last > 16 * interval) last = now - interval;  // behind: no catching up
    setTimeout(run, Math.max(1, Math.min(interval - (now - last), 250)));
  }
  function setSpeed(chosen) {
    speed = chosen === "designed" || chosen === "fast" ? chosen : Number(chosen);
    last = performance.now();
    for (const entry of document.querySelectorAll("[data-speed]"))
      entry.classList.toggle("chosen", entry.dataset.speed === String(chosen));
  }

  // --- Saves, links and replays -----------------------------------------------------------
  function download(name, data, type) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(data instanceof Blob ? data : new Blob([data], { type }));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }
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
    if (page.frameWidth() > 0) return true;
    say("There is no run to save.");
    return false;
  }
  // The picture tomvelar-batch --frame writes, as PNG.
  function picturePng() {
    const width = page.frameWidth();
    const height = page.frameHeight();
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const pixels = new Uint8ClampedArray(page.frame());
    canvas.getContext("2d").putImageData(new ImageData(pixels, width, height), 0, 0);
    return new Promise((resolve) => canvas.toBlob(resolve, "image/png"));
  }
  // Save data: the rows tomvelar-batch --schedule gives, computed in a
  // worker of its own, so that the page goes on while they are.
  let worker = null;
  function saveRows(summary) {
    if (!hasRun()) return;
    if (worker) return say("The data of the run are still being saved.");
    const source = document.getElementById("module").textContent +
      "\nTomvelarModule().then((m) => { onmessage = (e) => " +
      "postMessage(m.rowsOfRun(e.data.run, e.data.ticks, e.data.summary)); postMessage('ready'); });";
    const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
    worker = new Worker(url);
    const ticks = page.ticks();
    const request = { run: page.runFile(), ticks, summary };
    note(`Saving the ${summary ? "plot data" : "data"} of ${ticks} ticks…`);
    worker.onmessage = (event) => {
      if (event.data === "ready") return worker.postMessage(request);
      worker.terminate();
      worker = null;
      URL.revokeObjectURL(url);
      if (event.data.startsWith("error: ")) return say("Could not save the data: " + event.data.slice(7));
      download(summary ? "tomvelar-summary.csv" : "tomvelar-data.csv", event.data, "text/csv");
      note(`Saved the ${summary ? "plot data" : "data"} of ${ticks} ticks.`);
    };
  }
  function linkOfRun() {
    const base = location.href.split(/[?#]/)[0];
    return `${base}?${page.link()}${page.timerEnabled() ? "" : "&stopped"}`;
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
    page.openRunBegin(JSON.stringify(file.name));
    let refused = "";
    try {
      for (let at = 0; at < file.size && !refused; at += kRunFileSlice) {
        const bytes = await file.slice(at, at + kRunFileSlice).arrayBuffer();
        if (reading.cancelled) return;
        refused = page.openRunPiece(decoder.decode(bytes, { stream: true }));
        if (at > 0 && !refused) note(`Reading ${JSON.stringify(file.name)}: ${Math.floor(100 * at / file.size)}%`);
        await new Promise((resolve) => requestAnimationFrame(resolve));
      }
      if (!refused) refused = page.openRunPiece(decoder.decode());
    } catch (error) {
      refused = `Could not open the run: ${JSON.stringify(file.name)} cannot be read (${error.message}).`;
    } finally {
      if (openingRun === reading) openingRun = null;
    }
    if (reading.cancelled) return;
    act(() => {
      const error = refused || page.openRunEnd();
      if (error) say(error);
    });
  }

  const actions = {
    open: () => document.getElementById("openFile").click(),
    saveRun: () => hasRun() && download("tomvelar-run.csv", page.runFile(), "text/csv"),
    savePicture: async () => hasRun() && download("tomvelar.png", await picturePng()),
    saveCells: () => hasRun() && download("tomvelar-cells.csv", page.cells(), "text/csv"),
    saveData: () => saveRows(false),
    saveSummary: () => saveRows(true),
    copyCommand: () => hasRun() && copy(page.command(), "the tomvelar-batch command that gives the run's ticks so far"),
    copyLink: () => copy(linkOfRun(), "the link to this world"),
    startStop: () => act(() => page.click("B_stop")),
    step: () => act(() => page.tickOnce()),
    seed: () => {
      const text = prompt("Seed for the next setup (0 to 4294967295):", String(page.nextSeed()));
      if (text === null) return;
      const error = page.setNextSeed(text.trim());
      if (error) say("seed: " + error);
      else note(`The next setup starts from seed ${page.nextSeed()}.`);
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
        const data = page.plots();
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
      const found = JSON.parse(page.inspect(Math.floor(event.clientX - box.left), Math.floor(event.clientY - box.top)));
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

  // --- The first setup: from the address, or the defaults -------------------------------------
  const address = new URLSearchParams(location.search);
  let stopped = false;
  const refused = [];
  for (const [name, value] of address) {
    if (name === "stopped") stopped = true;
    else if (name === "plots") plotsPanel.hidden = false;
    else {
      const reason = page.linkSetting(name, value);
      if (reason) refused.push(reason);
    }
  }
  if (refused.length > 0) page.forgetLink();  // the page starts with the defaults

  function layout() {
    const box = root.getBoundingClientRect();
    act(() => page.resize(Math.round(box.width), Math.round(box.height)));
  }
  page.start(stopped);
  document.getElementById("panels").classList.toggle("shown", !plotsPanel.hidden);
  window.addEventListener("resize", layout);
  layout();
  if (refused.length > 0) say(refused.join("\n") + "\nThe page starts with the defaults.");
  else if (stopped) note("The world is stopped: Run > Start / Stop (F5) starts it, Step (F6) ticks once.");
  setSpeed("designed");
  requestAnimationFrame(frame);
  setTimeout(run, 1);
  window.tomvelarPage = page;  // for tests and the curious
  window.tomvelarActions = actions;
})();
