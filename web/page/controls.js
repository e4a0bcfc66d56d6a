// The page's script: the form's controls drawn where the form puts them and
// what the user does with them handed to the form; the form's messages; the
// status line.

function make(control) {
  let element;
  switch (control.kind) {
    case "button":
      element = document.createElement("button");
      element.type = "button";
      element.addEventListener("click", () => act(() => form.click(control.name)));
      break;
    case "edit":
      element = document.createElement("input");
      element.type = "text";
      element.spellcheck = false;
      element.addEventListener("input", () => act(() => form.setText(control.name, element.value)));
      break;
    case "updown": {
      element = document.createElement("div");
      for (const [text, direction, label] of [["\u25b2", 1, "up"], ["\u25bc", -1, "down"]]) {
        const arrow = document.createElement("button");
        arrow.type = "button";
        arrow.textContent = text;
        arrow.tabIndex = -1;
        arrow.setAttribute("aria-label", label);
        arrow.addEventListener("click", () => act(() => form.step(control.name, direction)));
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
  const tip = controlTip(control.name);
  if (tip) element.title = tip;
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
  const move = (position) => act(() => form.setPosition(control.name, position));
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
  const controls = JSON.parse(form.controls());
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
  const messages = JSON.parse(form.takeMessages());
  if (messages.length > 0) say(messages[messages.length - 1]);
}
function closeMessage() {
  messageBox.style.display = "none";
}
messageBox.querySelector("button").addEventListener("click", closeMessage);

// --- The status line --------------------------------------------------------------
// The desktop window's status bar, in the same words.
function showStatus() {
  const status = JSON.parse(run.status());
  watchFlashing(status);
  const notes = JSON.parse(form.takeNotes());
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
