// Measurements of the browser build in Debian's Chromium (headless, software
// WebGL through SwiftShader), for bench/web_budgets.sh. Serves the build
// folder on a free loopback port with the services server (--web), runs Chromium pinned to
// CORES with taskset, and prints one JSON line with the figures.
//   node bench/web/web-bench.mjs MODE [--web DIR] [--cores LIST] [--query Q] [--backend B] ...
// --backend: how WebGL draws, swiftshader (default) or mesa (ANGLE over Mesa's llvmpipe, the
// desktop game's rasteriser); see webglBackends in web/test/harness.mjs.
// Modes:
//   startup  [--runs N]              a fresh browser and profile each run, up and idle before the
//                                    page is asked for, no cache: bytes on the wire until the
//                                    menu's first frame, the page's first paint, the progress bar
//                                    first on screen, the menu's first frame (ms after navigation)
//   frames   [--frames N]            frame times of the query's game: the time from one frame
//                                    callback to the next (the browser unthrottled, so it draws as
//                                    fast as the GPU process lets it, one frame in flight as in a
//                                    double-buffered swap chain) and the callback's own work,
//                                    with the device WebGL drew on
//            [--skip N]              after N frames left out (a warm-up: the automatic quality settling)
//            [--paced 1]             at the headless display's 60 Hz instead of unthrottled
//            [--profile K]           and the page's K functions of most own time over those frames
//                                    (wasm functions by index unless the build keeps their names)
//   sim      [--profile K]           a headless run in the page (the query needs headless): its
//                                    summary line (and the K functions of most own time)
//            [--js-flags FLAGS]      V8's flags for the run, as "--no-liftoff --no-wasm-lazy-compilation"
//                                    to compile all the code fully before it runs
//   memory   [--minutes M]           the page's heap (wasm memory, the JS heap) and the frames drawn,
//                                    at the start of the game and after each minute, then the
//                                    game's summary
// puppeteer-core comes from build/web-node (./holdout.sh web-test installs it) or HOLDOUT_NODE_MODULES;
// CHROMIUM names the browser (default: chromium on PATH).
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromiumArgs, findChromium, parseOptions, pinnedChromium, puppeteer, startServer, webglBackends } from "../../web/test/harness.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.join(here, "..", "..");

const mode = process.argv[2];
const options = parseOptions(
  process.argv.slice(3),
  {
    web: path.join(root, "build", "web"),
    cores: "0,1",
    query: "",
    runs: "5",
    frames: "600",
    skip: "0",
    paced: "0",
    minutes: "10",
    width: "1280",
    height: "720",
    timeout: "900",
    profile: "0",
    backend: "swiftshader",
    "js-flags": "",
  },
  "web-bench",
);
if (!["startup", "frames", "sim", "memory"].includes(mode) || !(options.backend in webglBackends)) {
  console.error("usage: node bench/web/web-bench.mjs startup|frames|sim|memory [--web DIR] [--cores LIST] [--query Q] [--backend swiftshader|mesa]");
  process.exit(2);
}

// Runs before the page's scripts: records when the game's log reports a
// scene's first frame, the paint entries, when the progress bar is first laid
// out visibly, and (frames mode) the main loop's frame callbacks, through the
// Module hooks emscripten calls around each callback. The page assigns
// window.Module itself, so the hooks go in as it does.
function instrument(recordFrames) {
  const probe = (window.__bench = { firstFrame: {}, barShown: -1, frameCount: 0, frames: [], work: [], quality: "" });
  const note = (text) => {
    const m = /first frame of scene (\d+) on screen/.exec(String(text));
    if (m && !(m[1] in probe.firstFrame)) probe.firstFrame[m[1]] = performance.now();
    // The automatic quality's last step, with the frame it was at.
    const q = /renderer: (3D view at .*)/.exec(String(text));
    if (q) probe.quality = `${q[1]}, at frame ${probe.frameCount}`;
  };
  for (const name of ["warn", "log", "error"]) {
    const original = console[name].bind(console);
    console[name] = (...args) => {
      note(args[0]);
      original(...args);
    };
  }
  // The bar counts as shown once it is laid out with a size and visible: the
  // paint after that frame's animation callbacks shows it.
  (function watchBar() {
    const bar = document.getElementById("bar");
    if (bar) {
      const r = bar.getBoundingClientRect();
      const style = getComputedStyle(bar);
      if (r.width > 0 && r.height > 0 && style.visibility === "visible" && style.display !== "none") {
        probe.barShown = performance.now();
        return;
      }
    }
    requestAnimationFrame(watchBar);
  })();
  // The page's WebGL context, caught as it is made. Nothing waits for the GPU
  // process when the frame rate is not limited: the frame callbacks would
  // return long before it has drawn. So in frames mode the page waits as a
  // double-buffered swap chain does (the desktop game's on Mesa): each frame
  // ends with a fence, and the next frame's callback waits, before it runs,
  // for the fence of the frame before this one. One frame may be drawing
  // while the next is updated; the interval measures the drawing too, as a
  // player's screen shows it. (WebGL's clientWaitSync cannot block and a
  // fence's state changes only between tasks, so the wait looks at the fence
  // once a millisecond, from tasks of their own (a busy poll would take a core
  // from the GPU process), and the main loop's next animation frame is asked
  // for once it is signalled.)
  let context = null;
  // The device under WebGL, as the browser names it.
  probe.device = () => {
    const info = context && context.getExtension("WEBGL_debug_renderer_info");
    return info ? String(context.getParameter(info.UNMASKED_RENDERER_WEBGL)) : "";
  };
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (...args) {
    const made = getContext.apply(this, args);
    if (made && String(args[0]).startsWith("webgl")) context = made;
    return made;
  };
  let module;
  let waitFor = null;   // the fence the next frame waits for: the frame before the last one's
  let lastFence = null; // the last frame's
  if (recordFrames) {
    const requestFrame = window.requestAnimationFrame.bind(window);
    const poll = new MessageChannel();
    const waiting = [];
    poll.port1.onmessage = () => {
      if (waitFor && !context.isContextLost() && context.getSyncParameter(waitFor, context.SYNC_STATUS) !== context.SIGNALED) {
        setTimeout(() => poll.port2.postMessage(0), 1);
        return;
      }
      if (waitFor) context.deleteSync(waitFor);
      waitFor = null;
      for (const callback of waiting.splice(0)) requestFrame(callback);
    };
    window.requestAnimationFrame = (callback) => {
      if (!waitFor) return requestFrame(callback);
      if (waiting.push(callback) === 1) poll.port2.postMessage(0);
      return 0;
    };
  }
  Object.defineProperty(window, "Module", {
    configurable: true,
    get: () => module,
    set: (value) => {
      module = value;
      let began = 0;
      module.preMainLoop = () => {
        began = performance.now();
      };
      module.postMainLoop = () => {
        ++probe.frameCount;
        if (!recordFrames) return;
        if (context) {
          waitFor = lastFence;
          lastFence = context.fenceSync(context.SYNC_GPU_COMMANDS_COMPLETE, 0);
          context.flush();
        }
        const now = performance.now();
        probe.frames.push(now);
        probe.work.push(now - began);
      };
    },
  });
}

function percentile(values, p) {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(p * sorted.length) - 1))];
}

const median = (values) => percentile(values, 0.5);
const round = (x, digits = 2) => Number(x.toFixed(digits));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The cores as a set of numbers ("0-2,5" -> 0,1,2,5).
function coreSet(list) {
  const cores = new Set();
  for (const part of String(list).split(",")) {
    const [from, to = from] = part.split("-").map(Number);
    for (let c = from; c <= to; ++c) cores.add(c);
  }
  return cores;
}

// Keeps every thread of the browser's processes on CORES. taskset's pinning
// is inherited, but a thread may pin itself: SwiftShader starts a worker per
// core of the machine and pins them to the first cores, whatever the
// process's own cores are, so without this its drawing runs on cores the
// measurement does not own. Returns { stop() } giving the threads moved back.
function keepOnCores(rootPid) {
  const wanted = coreSet(options.cores);
  const moved = new Set();
  const children = () => {
    const parentOf = new Map();
    for (const name of readdirSync("/proc")) {
      if (!/^\d+$/.test(name)) continue;
      try {
        const stat = readFileSync(`/proc/${name}/stat`, "utf8");
        parentOf.set(Number(name), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
      } catch {}
    }
    const tree = new Set([rootPid]);
    for (let grew = true; grew; ) {
      grew = false;
      for (const [pid, parent] of parentOf) if (tree.has(parent) && !tree.has(pid)) (tree.add(pid), (grew = true));
    }
    return tree;
  };
  const sweep = () => {
    for (const pid of children()) {
      let tids = [];
      try {
        tids = readdirSync(`/proc/${pid}/task`);
      } catch {
        continue;
      }
      for (const tid of tids) {
        try {
          const status = readFileSync(`/proc/${pid}/task/${tid}/status`, "utf8");
          const allowed = coreSet(/Cpus_allowed_list:\s*(\S+)/.exec(status)[1]);
          if (allowed.size === wanted.size && [...allowed].every((c) => wanted.has(c))) continue;
          execFileSync("taskset", ["-p", "-c", options.cores, tid], { stdio: "ignore" });
          moved.add(`${pid}/${tid}`);
        } catch {}
      }
    }
  };
  sweep();
  const timer = setInterval(sweep, 500);
  return {
    stop() {
      clearInterval(timer);
      return moved.size;
    },
  };
}

async function withBrowser(extraArgs, body) {
  const chromium = findChromium();
  if (!chromium) throw new Error("no chromium found (install Debian's chromium or set CHROMIUM)");
  const profile = mkdtempSync(path.join(tmpdir(), "holdout-bench-chromium-"));
  const wrapper = pinnedChromium(profile, chromium, options.cores);
  const args = chromiumArgs(
    [
      "--enable-precise-memory-info",
      `--window-size=${options.width},${options.height}`,
      ...(options["js-flags"] ? [`--js-flags=${options["js-flags"]}`] : []),
      ...extraArgs,
    ],
    { backend: options.backend },
  );
  const browser = await puppeteer.launch({
    executablePath: wrapper,
    headless: true,
    args,
    userDataDir: path.join(profile, "profile"),
    defaultViewport: { width: Number(options.width), height: Number(options.height), deviceScaleFactor: 1 },
    protocolTimeout: Number(options.timeout) * 1000,
  });
  const pinning = keepOnCores(browser.process().pid);
  try {
    return await body(browser);
  } finally {
    const moved = pinning.stop();
    if (moved) console.error(`web-bench: ${moved} of the browser's threads had pinned themselves off cores ${options.cores}; moved back`);
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

async function openPage(browser, recordFrames, problems) {
  const page = await browser.newPage();
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console error: ${message.text()}`);
  });
  await page.evaluateOnNewDocument(instrument, recordFrames);
  return page;
}

const waitFor = (page, fn, arg) =>
  page.waitForFunction(fn, { timeout: Number(options.timeout) * 1000, polling: 100 }, arg);

async function startupRun(origin, problems) {
  return withBrowser([], async (browser) => {
    const page = await openPage(browser, false, problems);
    const client = await page.createCDPSession();
    await client.send("Network.enable");
    await client.send("Network.setCacheDisabled", { cacheDisabled: true });
    const urls = new Map();
    const bytes = new Map();
    client.on("Network.requestWillBeSent", (e) => urls.set(e.requestId, e.request.url));
    client.on("Network.loadingFinished", (e) => bytes.set(e.requestId, e.encodedDataLength));
    // A browser that is already up: its GPU process and compositor have drawn a frame.
    await page.goto("about:blank");
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 200))));
    bytes.clear();
    await page.goto(`${origin}/${options.query ? "?" + options.query : ""}`, { waitUntil: "load" });
    await waitFor(page, () => "1" in window.__bench.firstFrame);
    const probe = await page.evaluate(() => ({
      menu: window.__bench.firstFrame["1"],
      barShown: window.__bench.barShown,
      paint: Object.fromEntries(performance.getEntriesByType("paint").map((e) => [e.name, e.startTime])),
      navigation: performance.getEntriesByType("navigation")[0].toJSON(),
    }));
    const files = {};
    for (const [id, size] of bytes) files[new URL(urls.get(id)).pathname] = size;
    return {
      menuMs: probe.menu,
      firstPaintMs: probe.paint["first-paint"] ?? -1,
      firstContentfulPaintMs: probe.paint["first-contentful-paint"] ?? -1,
      // Laid out visibly, then painted: the later of the two.
      barShownMs: Math.max(probe.barShown, probe.paint["first-paint"] ?? -1),
      documentMs: probe.navigation.responseEnd,
      domContentLoadedMs: probe.navigation.domContentLoadedEventEnd,
      wireBytes: [...bytes.values()].reduce((a, b) => a + b, 0),
      files,
    };
  });
}

async function startup(origin, problems) {
  const runs = [];
  for (let i = 0; i < Number(options.runs); ++i) runs.push(await startupRun(origin, problems));
  const pick = (key) => runs.map((r) => r[key]);
  const summary = (key) => ({ median: round(median(pick(key)), 1), worst: round(Math.max(...pick(key)), 1), all: pick(key).map((x) => round(x, 1)) });
  return {
    mode: "startup",
    runs: runs.length,
    menuMs: summary("menuMs"),
    firstPaintMs: summary("firstPaintMs"),
    barShownMs: summary("barShownMs"),
    documentMs: summary("documentMs"),
    domContentLoadedMs: summary("domContentLoadedMs"),
    wireBytes: Math.max(...pick("wireBytes")),
    files: runs[0].files,
  };
}

async function frames(origin, problems) {
  // Unthrottled unless --paced: animation frames as fast as the page and the GPU process make
  // them. The price: the browser's display compositor then runs frame after frame on a core of
  // its own (about a third of two cores with SwiftShader), which a display's refresh would pace.
  const unthrottled = options.paced === "1" ? [] : ["--disable-gpu-vsync", "--disable-frame-rate-limit"];
  return withBrowser(unthrottled, async (browser) => {
    const page = await openPage(browser, true, problems);
    const profiled = Number(options.profile);
    const client = profiled > 0 ? await page.createCDPSession() : null;
    if (client) {
      await client.send("Profiler.enable");
      await client.send("Profiler.setSamplingInterval", { interval: 200 });
    }
    await page.goto(`${origin}/?${options.query}`, { waitUntil: "load" });
    const skipped = Number(options.skip);
    const wanted = skipped + Number(options.frames) + 1;
    if (client) {
      await waitFor(page, () => window.__bench.frames.length >= 1);
      await client.send("Profiler.start");
    }
    await waitFor(page, (n) => window.__bench.frames.length >= n, wanted);
    const top = client ? topFunctions((await client.send("Profiler.stop")).profile, profiled) : undefined;
    const probe = await page.evaluate(() => ({
      frames: window.__bench.frames.slice(),
      work: window.__bench.work.slice(),
      drawingBuffer: [document.getElementById("canvas").width, document.getElementById("canvas").height],
      device: window.__bench.device(),
      quality: window.__bench.quality,
    }));
    const times = probe.frames.slice(skipped, wanted);
    const intervals = times.slice(1).map((t, i) => t - times[i]);
    const work = probe.work.slice(skipped + 1, wanted);
    return {
      mode: "frames",
      query: options.query,
      backend: options.backend,
      device: probe.device,
      frames: intervals.length,
      ...(skipped ? { skipped } : {}),
      ...(probe.quality ? { lastQualityStep: probe.quality } : {}),
      drawingBuffer: probe.drawingBuffer,
      medianMs: round(median(intervals)),
      p99Ms: round(percentile(intervals, 0.99)),
      workMedianMs: round(median(work)),
      workP99Ms: round(percentile(work, 0.99)),
      ...(top ? { profile: top } : {}),
    };
  });
}

// The K functions of most own time in a CPU profile, with their share of all samples.
function topFunctions(profile, k) {
  const self = new Map();
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  for (const id of profile.samples) {
    const frame = byId.get(id).callFrame;
    const name = `${frame.functionName || "(anonymous)"} ${path.basename(frame.url || "")}`.trim();
    self.set(name, (self.get(name) || 0) + 1);
  }
  const total = profile.samples.length || 1;
  return [...self.entries()]
    .sort((a, b) => b[1] - a[1])
    .slice(0, k)
    .map(([name, n]) => `${(100 * n / total).toFixed(1)}% ${name}`);
}

async function sim(origin, problems) {
  return withBrowser([], async (browser) => {
    const page = await openPage(browser, false, problems);
    let line = "";
    page.on("console", (message) => {
      const text = message.text();
      if (text.startsWith("{") && text.includes('"usPerFrame"')) line = text;
    });
    const profiled = Number(options.profile);
    const client = profiled > 0 ? await page.createCDPSession() : null;
    if (client) {
      await client.send("Profiler.enable");
      await client.send("Profiler.setSamplingInterval", { interval: 200 });
      await client.send("Profiler.start");
    }
    await page.goto(`${origin}/?${options.query}`, { waitUntil: "load" });
    const deadline = Date.now() + Number(options.timeout) * 1000;
    while (!line && Date.now() < deadline && !problems.length) await sleep(200);
    if (!line) throw new Error("the headless run printed no summary");
    const top = client ? topFunctions((await client.send("Profiler.stop")).profile, profiled) : undefined;
    return { mode: "sim", query: options.query, summary: JSON.parse(line), ...(top ? { profile: top } : {}) };
  });
}

async function memory(origin, problems) {
  return withBrowser([], async (browser) => {
    const page = await openPage(browser, false, problems);
    await page.goto(`${origin}/?${options.query}`, { waitUntil: "load" });
    await waitFor(page, () => "2" in window.__bench.firstFrame);
    const sample = () =>
      page.evaluate(() => ({
        wasmMB: (window.wasmMemory ? wasmMemory.buffer.byteLength : HEAP8.length) / 1048576,
        jsUsedMB: performance.memory ? performance.memory.usedJSHeapSize / 1048576 : -1,
        jsTotalMB: performance.memory ? performance.memory.totalJSHeapSize / 1048576 : -1,
        frames: window.__bench.frameCount,
      }));
    const samples = [];
    const start = Date.now();
    for (let minute = 0; minute <= Number(options.minutes); ++minute) {
      const due = start + minute * 60000;
      if (Date.now() < due) await sleep(due - Date.now());
      const s = await sample();
      samples.push({ minute, frames: s.frames, wasmMB: round(s.wasmMB, 1), jsUsedMB: round(s.jsUsedMB, 1), jsTotalMB: round(s.jsTotalMB, 1) });
    }
    // The game's own summary once its --seconds are up (the query should end it soon after the last sample).
    let summary = null;
    try {
      await page.waitForFunction(() => document.getElementById("summary").textContent.length > 0, { timeout: 120000, polling: 500 });
      summary = JSON.parse(await page.$eval("#summary", (e) => e.textContent));
    } catch {
      problems.push("the game printed no summary within 2 minutes of the last sample");
    }
    return { mode: "memory", query: options.query, samples, summary };
  });
}

async function main() {
  const server = await startServer(options.web);
  const { origin } = server;
  const problems = [];
  let result;
  try {
    result = await { startup, frames, sim, memory }[mode](origin, problems);
  } catch (error) {
    problems.push(String(error && error.message ? error.message : error));
  } finally {
    await server.stop();
    server.removeFolder();
  }
  for (const p of problems) console.error(`web-bench: ${p}`);
  if (result) console.log(JSON.stringify({ ...result, problems }));
  return result ? 0 : 1;
}

process.exitCode = await main();
