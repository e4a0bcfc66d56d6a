// The page's script: the form's controls drawn where the form puts them and
// what the user does with them handed to the form; the form's messages; the
// status line.

// What names a control for a screen reader: a field by the label on its
// row (": number of markets for setup"), a scroll bar by the caption left of
// its value's label ("returns to scale:"), a spin button's arrows by the
// lesson; the value of a scroll bar is its label's text.
function rowLabels(control, controls) {
  return controls.filter((c) => c.kind === "label" && c.parent === control.parent &&
                                Math.abs(c.top - control.top) <= 6);
}
function nameOf(control, controls) {
  const clean = (text) => text.replace(/^[:\s]+|[:\s]+$/g, "").replace(/\s*->\s*/g, ", ");
  const labels = rowLabels(control, controls);
  if (control.kind === "edit") {
    const right = labels.filter((c) => c.left >= control.left + control.width - 2)
                        .sort((a, b) => a.left - b.left);
    return right.length > 0 ? clean(right[0].caption) : control.name;
  }
  if (control.kind === "scrollbar") {
    const left = labels.filter((c) => c.left + c.width <= control.left + 2).sort((a, b) => b.left - a.left);
    return left.length > 1 ? clean(left[1].caption) : control.name;
  }
  return control.name;
}
function valueLabelOf(control, controls) {
  const left = rowLabels(control, controls).filter((c) => c.left + c.width <= control.left + 2)
                                           .sort((a, b) => b.left - a.left);
  return left.length > 0 ? left[0].name : null;
}
// The spin buttons beside a field, and the field a spin button steps.
const spinOf = (field, controls) => controls.find((c) => c.kind === "updown" && c.parent === field.parent &&
  Math.abs(c.top - field.top) <= 2 && Math.abs(c.left - (field.left + field.width)) <= 2);

function make(control, controls) {
  let element;
  switch (control.kind) {
    case "button":
      element = document.createElement("button");
      element.type = "button";
      element.addEventListener("click", () => act(() => form.click(control.name)));
      break;
    case "edit": {
      element = document.createElement("input");
      element.type = "text";
      element.spellcheck = false;
      element.setAttribute("aria-label", nameOf(control, controls));
      element.addEventListener("input", () => act(() => form.setText(control.name, element.value)));
      // As on the desktop: Enter runs new Setup, the arrows step the field's
      // spin buttons.
      const spin = spinOf(control, controls);
      element.addEventListener("keydown", (event) => {
        if (event.key === "Enter") act(() => form.click("B_setup"));
        else if (spin && (event.key === "ArrowUp" || event.key === "ArrowDown"))
          act(() => form.step(spin.name, event.key === "ArrowUp" ? 1 : -1));
        else return;
        event.preventDefault();
      });
      break;
    }
    case "updown": {
      // One tab stop, as on the desktop: the upper arrow; Up and Down step
      // from either.
      element = document.createElement("div");
      element.setAttribute("role", "group");
      const field = controls.find((c) => c.name === control.field);
      if (field) element.setAttribute("aria-label", nameOf(field, controls));
      const names = lesson.spin[control.name] || ["up", "down"];
      for (const [text, direction, label] of [["\u25b2", 1, names[0]], ["\u25bc", -1, names[1]]]) {
        const arrow = document.createElement("button");
        arrow.type = "button";
        arrow.textContent = text;
        arrow.tabIndex = direction > 0 ? 0 : -1;
        arrow.setAttribute("aria-label", label);
        arrow.title = label;
        arrow.addEventListener("click", () => act(() => form.step(control.name, direction)));
        arrow.addEventListener("keydown", (event) => {
          if (event.key !== "ArrowUp" && event.key !== "ArrowDown") return;
          act(() => form.step(control.name, event.key === "ArrowUp" ? 1 : -1));
          event.preventDefault();
        });
        element.append(arrow);
      }
      break;
    }
    case "scrollbar":
      element = makeScrollBar(control, controls);
      break;
    case "image":
      element = document.createElement("canvas");
      element.setAttribute("role", "img");
      element.setAttribute("aria-label", "The map");
      pictureCanvas = element;
      forceDraw = true;
      followPointer(element);
      break;
    case "group": {
      element = document.createElement("div");
      element.setAttribute("role", "group");
      const caption = document.createElement("span");
      caption.classList.add("caption");
      caption.id = `caption-${control.name}`;
      element.setAttribute("aria-labelledby", caption.id);
      element.append(caption);
      break;
    }
    default:
      element = document.createElement("div");
  }
  element.classList.add("control", control.kind);
  element.dataset.name = control.name;
  element.dataset.tab = control.tab;
  const tip = controlTip(control.name);
  if (tip && control.kind !== "updown") element.title = tip;
  return element;
}

// A scroll bar: arrows for a small change, the track for any position, and
// the keys as on the desktop (Right and Down up by one, Left and Up down,
// Page Down and Page Up by the large change, Home and End to the ends); one
// tab stop, named by its caption, its value told as its label shows it.
function makeScrollBar(control, controls) {
  const element = document.createElement("div");
  const less = document.createElement("button");
  const track = document.createElement("input");
  const more = document.createElement("button");
  less.type = more.type = "button";
  less.textContent = "\u25c0";
  more.textContent = "\u25b6";
  less.tabIndex = more.tabIndex = -1;
  less.setAttribute("aria-hidden", "true");
  more.setAttribute("aria-hidden", "true");
  track.type = "range";
  track.setAttribute("aria-label", nameOf(control, controls));
  track.dataset.valueLabel = valueLabelOf(control, controls) || "";
  const move = (position) => act(() => form.setPosition(control.name, position));
  const now = () => Number(track.value);
  less.addEventListener("click", () => move(now() - Number(track.dataset.small)));
  more.addEventListener("click", () => move(now() + Number(track.dataset.small)));
  track.addEventListener("input", () => move(now()));
  track.addEventListener("keydown", (event) => {
    const small = Number(track.dataset.small);
    const large = Number(track.dataset.large);
    const to = {
      ArrowRight: now() + small, ArrowDown: now() + small, ArrowLeft: now() - small, ArrowUp: now() - small,
      PageDown: now() + large, PageUp: now() - large, Home: Number(track.min), End: Number(track.max),
    }[event.key];
    if (to === undefined) return;
    move(to);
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
      const label = elements.get(track.dataset.valueLabel);
      if (label && track.getAttribute("aria-valuetext") !== label.textContent)
        track.setAttribute("aria-valuetext", label.textContent);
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
      element = make(control, controls);
      elements.set(control.name, element);
    }
    const parent = control.parent > 0 ? elements.get(controls[control.parent].name) : root;
    if (element.parentElement !== parent) {
      // Siblings in the form's tab order, so that Tab goes as on the desktop.
      const tab = (e) => (Number(e.dataset.tab) < 0 ? Infinity : Number(e.dataset.tab));
      const after = [...parent.children].find((e) => e.dataset.name && tab(e) > tab(element));
      parent.insertBefore(element, after || null);
    }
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
// A message takes the focus, and gives it back where it was when closed.
let focusBeforeMessage = null;
function say(text) {
  document.getElementById("messageText").textContent = text;
  if (messageBox.style.display !== "block") focusBeforeMessage = document.activeElement;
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
  if (focusBeforeMessage && document.contains(focusBeforeMessage)) focusBeforeMessage.focus();
  focusBeforeMessage = null;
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
    status.seedText + (status.replayText ? ` \u00b7 ${status.replayText}` : "");
  const settled = document.getElementById("settled");
  settled.hidden = !status.settledText;
  if (settled.textContent !== status.settledText) {
    settled.textContent = status.settledText;
    settled.title = status.settledText ? lesson.notes.settledMeaning
      .replace("{tick}", status.settledAt).replace("{period}", status.period) : "";
  }
}
// What a screen reader says: notes of what was done, and what was asked
// for; never the status line as it changes.
function speak(text) {
  const region = document.getElementById("spoken");
  region.textContent = "";
  setTimeout(() => { region.textContent = text; }, 50);
}
// The picture in words, as a student asks for it.
function describePicture() {
  const status = JSON.parse(run.status());
  const shares = plots.sharesNow();
  const largest = shares.length > 0 ? `; the largest, market ${shares[0][0]}, has ` +
                                      `${readable(shares[0][1] * 100)} % of the cells` : "";
  const settled = status.settledText ? `; ${status.settledText}` : "";
  return `${status.tickText}, ${status.rateText}: ${status.marketsText}${largest}${settled}.`;
}
// A note that a screen reader says too: what was done.
function announce(text) {
  note(text);
  speak(text);
}
let noteTimer = 0;
function note(text) {
  const element = document.getElementById("note");
  element.textContent = text;
  clearTimeout(noteTimer);
  noteTimer = setTimeout(() => { element.textContent = ""; }, 8000);
}
