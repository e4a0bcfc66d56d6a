// The page's script: draws the form's controls where the form puts them,
// hands what the user does to the form, and runs its timer.
"use strict";

(async () => {
  const module = await TomvelarModule();
  const page = new module.Page();
  const root = document.getElementById("form");
  const messageBox = document.getElementById("message");
  const elements = new Map();  // control name -> element
  let pictureContext = null;
  let shownTicks = -1;

  // --- The controls ----------------------------------------------------------
  function make(control) {
    let element;
    switch (control.kind) {
      case "button":
        element = document.createElement("button");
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
        element.classList.add("updown");
        for (const [text, direction] of [["\u25b2", 1], ["\u25bc", -1]]) {
          const arrow = document.createElement("button");
          arrow.textContent = text;
          arrow.tabIndex = -1;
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
        pictureContext = element.getContext("2d");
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

  // A scroll bar: arrows for a small change, the track for a large one, and
  // the keys (arrows, Page Up / Page Down, Home / End).
  function makeScrollBar(control) {
    const element = document.createElement("div");
    const less = document.createElement("button");
    const track = document.createElement("input");
    const more = document.createElement("button");
    less.textContent = "\u25c0";
    more.textContent = "\u25b6";
    less.tabIndex = more.tabIndex = -1;
    track.type = "range";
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
      if (index === 0) return;  // the form is the page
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
    }
    showMessages();
  }

  // --- Messages, placed beside the form's panel as on the desktop ------------
  function showMessages() {
    const messages = JSON.parse(page.takeMessages());
    if (messages.length === 0) return;
    messageBox.firstChild.textContent = messages[messages.length - 1];
    const panel = elements.get("Panel1").getBoundingClientRect();
    messageBox.style.display = "block";
    messageBox.style.left = Math.min(panel.right + 8, window.innerWidth - messageBox.offsetWidth - 8) + "px";
    messageBox.style.top = panel.top + "px";
    messageBox.querySelector("button").focus();
  }
  messageBox.querySelector("button").addEventListener("click", () => {
    messageBox.style.display = "none";
  });

  function act(what) {
    what();
    sync();
    draw();
  }

  // --- The picture ------------------------------------------------------------
  function draw() {
    if (!pictureContext) return;
    const width = page.pictureWidth();
    const height = page.pictureHeight();
    if (width === 0 || height === 0) return;
    const pixels = new Uint8ClampedArray(page.picture());  // a copy: memory may grow
    pictureContext.putImageData(new ImageData(pixels, width, height), 0, 0);
    shownTicks = page.ticks();
  }

  function frame() {
    if (page.ticks() !== shownTicks) {
      sync();
      draw();
    }
    requestAnimationFrame(frame);
  }

  // --- The timer ----------------------------------------------------------------
  // The form's timer asks for a tick every millisecond. Browsers hold a
  // timeout of less than 4 ms to about 4 ms, so each turn runs one tick for
  // each millisecond that passed since the last, at most 16 a turn, so that a
  // slow world never keeps the page from answering.
  let last = performance.now();
  function run() {
    const now = performance.now();
    const interval = Math.max(1, page.timerInterval());
    if (page.timerEnabled()) {
      const due = Math.min(16, Math.floor((now - last) / interval));
      if (due > 0) {
        page.fire(due);
        last += due * interval;
      }
      if (now - last > 16 * interval) last = now - interval;  // behind: no catching up
    } else {
      last = now;
    }
    setTimeout(run, interval);
  }

  const resize = () => act(() => page.resize(window.innerWidth, window.innerHeight));
  window.addEventListener("resize", resize);
  resize();
  requestAnimationFrame(frame);
  setTimeout(run, 1);
  window.tomvelarPage = page;  // for tests and the curious
})();
