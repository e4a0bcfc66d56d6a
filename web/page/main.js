// The page's script, last part: the first setup, from the address or the
// defaults, and the page started.
// --- The first setup: from the address, or the defaults -------------------------------------

const address = new URLSearchParams(location.search);
const refused = [];
let mapLink = null;  // a map to make once the world is set up
for (const [name, value] of address) {
  if (name === "map") {
    if (mapLink !== null) refused.push("map: given twice in the address; give each setting once");
    mapLink = value;
    continue;
  }
  const reason = name === "stopped" || name === "plots" ? run.linkSwitch(name, value)
                                                        : run.linkSetting(name, value);
  if (reason) refused.push(reason);
}
if (refused.length > 0) run.forgetLink();  // the page starts with the defaults

function layout() {
  const box = root.getBoundingClientRect();
  act(() => form.resize(Math.round(box.width), Math.round(box.height)));
}
run.start();
window.addEventListener("resize", layout);
if (run.linkPlots()) setPanel(plotsPanel, true);
// The address's map, over the world it opens: shown and computed.
let mapRefused = "";
if (mapLink !== null && refused.length === 0) {
  mapRefused = pageMap.fromLink(world, mapLink);
  if (!mapRefused) {
    showMapRequest(JSON.parse(pageMap.request()));
    setPanel(mapPanel, true);
    computeMap();
  }
}
layout();
showHint();
if (refused.length > 0) say(refused.join("\n") + "\nThe page starts with the defaults.");
else if (mapRefused) say(`${mapRefused}\nThe page starts without the map.`);
else if (!run.timerEnabled()) note("The world is stopped: Run > Start / Stop (F5) starts it, Step (F6) ticks once.");
setSpeed("designed");
requestAnimationFrame(frame);
setTimeout(turn, 1);
// The parts and the menus' actions, for tests and the curious.
window.tomvelar = {
  module, world, form, run, views, actions, lesson, plots, inspector, openExample, doAction,
  state: () => ({ pictureDraws, speed, calmChosen, longestTurn }),
  map: { pageMap, start: startMap, cancel: cancelMap, busy: () => mapping !== null, seconds: () => lastMapSeconds,
         svg: mapSvg, show: showMapRequest, workers: kMapWorkers, centre: mapPointCentre },
  resetTurns: () => { longestTurn = 0; },
};
