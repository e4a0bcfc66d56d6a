// The page's script, last part: the first setup, from the address or the
// defaults, and the page started.
// --- The first setup: from the address, or the defaults -------------------------------------

const address = new URLSearchParams(location.search);
let stopped = false;
const refused = [];
for (const [name, value] of address) {
  if (name === "stopped") stopped = true;
  else if (name === "plots") plotsPanel.hidden = false;
  else {
    const reason = run.linkSetting(name, value);
    if (reason) refused.push(reason);
  }
}
if (refused.length > 0) run.forgetLink();  // the page starts with the defaults

function layout() {
  const box = root.getBoundingClientRect();
  act(() => form.resize(Math.round(box.width), Math.round(box.height)));
}
run.start(stopped);
document.getElementById("panels").classList.toggle("shown", !plotsPanel.hidden);
window.addEventListener("resize", layout);
layout();
if (refused.length > 0) say(refused.join("\n") + "\nThe page starts with the defaults.");
else if (stopped) note("The world is stopped: Run > Start / Stop (F5) starts it, Step (F6) ticks once.");
setSpeed("designed");
requestAnimationFrame(frame);
setTimeout(turn, 1);
// The parts and the menus' actions, for tests and the curious.
window.tomvelar = { module, world, form, run, views, actions };
