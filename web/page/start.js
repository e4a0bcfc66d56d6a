// The page's script, first part: the module and its parts over one world (the
// form's controls, the run, the views), and what the script's parts share.
// The build joins the parts in this order (start, controls, lesson, views,
// saves, run, main) into one function; each part's functions see the others'.

const module = await TomvelarModule();
const world = new module.PageWorld();
const form = new module.PageControls(world);
const run = new module.PageRun(world);
const views = new module.PageViews(world);
const lesson = JSON.parse(document.getElementById("lessonData").textContent);
const root = document.getElementById("form");
const messageBox = document.getElementById("message");
const elements = new Map();  // control name -> element
let pictureCanvas = null;
let forceDraw = false;  // a new canvas shows nothing yet
let shownTicks = -1;
