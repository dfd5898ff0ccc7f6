// The browser build in Debian's Chromium, headless with software WebGL: one
// server on a free loopback port and one browser for a list of named cases,
// each in a browser context of its own (its own storage), each visit a game
// run given seconds or frames whose one-line summary the page shows. Every
// case fails on a page error, a console error or a failed request.
//   node web/test/web-test.mjs [--web DIR] [--screenshots DIR] [--cases TEXT] [--timeout S]
// --screenshots writes web-desktop.png, web-phone.png and the name prompt's
// web-name-desktop.png and web-name-phone.png there; --cases runs
// only the cases whose names hold TEXT.
// Exit status 0 when the checks pass, 1 when one fails, 2 when it cannot run.
// CHROMIUM names the browser (default: chromium on PATH).
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { chromiumArgs, findChromium, parseOptions, pinnedChromium, puppeteer, startServer } from "./harness.mjs";

const options = parseOptions(process.argv.slice(2), { web: "build/web", screenshots: "", cases: "", timeout: "240" }, "web-test");

const DESKTOP = { width: 1280, height: 720, deviceScaleFactor: 1, isMobile: false, hasTouch: false, isLandscape: true };
const PHONE = { width: 800, height: 360, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };
const LAYOUT = "/tmp/layout.json";  // --dump-layout's file, in the page's memory

class Failure extends Error {}
function check(condition, what) {
  if (!condition) throw new Failure(what);
}

// One case's browser context: its own storage, pages that report their problems.
class Session {
  constructor(origin, context, device, problems) {
    this.origin = origin;
    this.context = context;
    this.device = device;
    this.problems = problems;
  }

  async newPage() {
    const page = await this.context.newPage();
    await page.setViewport(this.device);
    page.on("pageerror", (error) => this.problems.push(`page error: ${error.message}`));
    page.on("console", (message) => {
      if (message.type() === "error") this.problems.push(`console error: ${message.text()}`);
    });
    page.on("response", (response) => {
      if (response.status() >= 400) this.problems.push(`${response.status()} for ${response.url()}`);
    });
    return page;
  }

  // Loads the game with `query` and waits for its first frame; the tap card that waits for a gesture for the sound is tapped
  // away (each visit is a new document, which has had no gesture). Resolves with the page.
  async open(query, page) {
    page = page || (await this.newPage());
    // Waited for by the game's log line, not by polling the page: puppeteer's
    // calls count as a gesture, and the page would see no need for the tap.
    let seen;
    const drawn = new Promise((resolve) => {
      seen = (message) => {
        if (/first frame of scene/.test(message.text())) resolve();
      };
      page.on("console", seen);
    });
    await page.goto(`${this.origin}/?${query}`, { waitUntil: "load" });
    let timer;
    const late = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Failure(`the game drew nothing within ${options.timeout} s`)), Number(options.timeout) * 1000);
    });
    try {
      await Promise.race([drawn, late]);
    } finally {
      clearTimeout(timer);
      page.off("console", seen);
    }
    check(await page.$eval("#tap", (e) => e.classList.contains("shown")), "no tap card while the sound waits for a gesture");
    if (this.device.hasTouch) await page.touchscreen.tap(this.device.width / 2, this.device.height / 2);
    else await page.mouse.click(this.device.width / 2, this.device.height / 2);
    check(!(await page.$eval("#tap", (e) => e.classList.contains("shown"))), "the tap card stayed after a tap");
    return page;
  }

  // The run's summary, once the run ends.
  async summary(page) {
    await page.waitForFunction(() => document.getElementById("summary").textContent.length > 0, {
      timeout: Number(options.timeout) * 1000,
      polling: 250,
    });
    const line = await page.$eval("#summary", (e) => e.textContent);
    console.log(`  ${line}`);
    return JSON.parse(line);
  }

  // A whole run: open, (act), summary.
  async run(query, act) {
    const page = await this.open(query);
    if (act) await act(page);
    const summary = await this.summary(page);
    return { page, summary };
  }

  // The --dump-layout file the run wrote: elements by name, their centres
  // in CSS pixels.
  async layout(page) {
    const { text, scale } = await page.evaluate((file) => {
      const canvas = document.getElementById("canvas");
      return { text: Module.FS.readFile(file, { encoding: "utf8" }), scale: canvas.width / canvas.clientWidth };
    }, LAYOUT);
    const byName = {};
    for (const e of JSON.parse(text)) {
      const [x, y, w, h] = e.rect;
      byName[e.name] = { x: (x + w / 2) / scale, y: (y + h / 2) / scale, panel: e.panel };
    }
    return byName;
  }

  // A picture of the page `after` seconds from now, during the run.
  async screenshot(page, name, after) {
    if (!options.screenshots) return;
    await new Promise((r) => setTimeout(r, after * 1000));
    mkdirSync(options.screenshots, { recursive: true });
    const file = path.join(options.screenshots, name);
    await page.screenshot({ path: file });
    console.log(`  screenshot written to ${file}`);
  }
}

const GAME = "scene=2&autoplay&seconds=40&seed=3&accept-consent";
// A game overrun by a crowd while the player fires straight ahead (Space):
// its end puts the first kills on the board, which asks for the player's name.
const OVERRUN = "scene=2&crowd=40&dt=0.033333&seed=3&accept-consent&ad-fill=0&seconds=600";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The board of the server that served the page: its entry named `name`, waited for a while.
async function boardEntry(origin, name) {
  for (let wait = 0; wait < 40; ++wait) {
    const answer = await fetch(`${origin}/v1/leaderboards/zombies_killed/top`);
    check(answer.status === 200, `the board answered ${answer.status}`);
    const entry = (await answer.json()).entries.find((e) => e.name === name);
    if (entry) return entry;
    await sleep(250);
  }
  return null;
}

// The name prompt with the keyboard: the page's input comes up over the
// game's field with the focus and its text; Backspace takes the prefilled "Player" off,
// the typed name (a letter no US key has among them, which arrives as text
// alone) goes in, Enter is OK; `name` is on the board with the score.
async function typeTheName(s, name, shot) {
  const page = await s.open(OVERRUN);
  const promptUp = () => page.evaluate(() => {
    const input = document.getElementById("typing");
    return input.classList.contains("shown") && document.activeElement === input;
  });
  const until = Date.now() + Number(options.timeout) * 1000;
  while (!(await promptUp())) {
    check(Date.now() < until, `no name prompt within ${options.timeout} s`);
    await page.keyboard.press("Space");
    await sleep(500);
  }
  const box = await page.$eval("#typing", (e) => {
    const r = e.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
  console.log(`  the input is over ${JSON.stringify(box)}`);
  check(box.width > 40 && box.height > 10 && box.x >= 0 && box.y >= 0 &&
        box.x + box.width <= s.device.width && box.y + box.height <= s.device.height,
        `the input is not over a field on the screen: ${JSON.stringify(box)}`);
  // "Player", and a shot's Space that may have come after the prompt.
  for (let i = 0; i < "Player".length + 2; ++i) await page.keyboard.press("Backspace");
  // The field's rules hold in the input too: 32 characters at most.
  await page.keyboard.type("x".repeat(40));
  await sleep(200);
  const long = await page.$eval("#typing", (e) => Array.from(e.value).length);
  check(long === 32, `40 characters typed leave ${long} in the input, not the field's 32`);
  for (let i = 0; i < 32; ++i) await page.keyboard.press("Backspace");
  // An input method's composition goes to the field as it grows and when it
  // is committed (the input would be given the field's text back otherwise).
  const cdp = await page.createCDPSession();
  await cdp.send("Input.imeSetComposition", { text: "\u3042", selectionStart: 1, selectionEnd: 1 });
  await cdp.send("Input.imeSetComposition", { text: "\u3042\u3044", selectionStart: 2, selectionEnd: 2 });
  await cdp.send("Input.insertText", { text: "\u3042\u3044" });
  await sleep(200);
  const composed = await page.$eval("#typing", (e) => e.value);
  check(composed === "\u3042\u3044", `a committed composition left "${composed}" in the field`);
  await cdp.detach();
  for (let i = 0; i < 2; ++i) await page.keyboard.press("Backspace");
  await page.keyboard.type(name.slice(0, -1) + "x");
  await page.keyboard.press("Backspace");
  await page.keyboard.type(name.slice(-1));
  const held = await page.$eval("#typing", (e) => e.value);
  check(held === name, `the input holds "${held}", not the field's "${name}"`);
  await s.screenshot(page, shot, 0.5);
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => !document.getElementById("typing").classList.contains("shown"), { timeout: 30000 });
  const entry = await boardEntry(s.origin, name);
  check(entry, `no board entry under the typed name "${name}"`);
  console.log(`  the board holds ${entry.name}: ${entry.score}`);
  return page;
}

const cases = [
  {
    name: "desktop: an autoplay game kills zombies, and the next visit remembers the best score",
    device: DESKTOP,
    async run(s) {
      // A crowd to start with, which overruns the player in the end (about 30 s in, at a
      // fixed step of 1/30 s, so the run is the same each time): the kills become the best score.
      const crowd = "scene=2&autoplay&crowd=40&seconds=32&dt=0.033333&seed=3&accept-consent";
      const { page, summary } = await s.run(crowd, (p) => s.screenshot(p, "web-desktop.png", 5));
      check(summary.kills > 0, `no zombie killed: kills ${summary.kills}`);
      check(summary.playerAlive === false && summary.bestScore === summary.kills,
        `the game did not end with the kills as the best score: ${summary.kills} kills, best ${summary.bestScore}`);
      await page.close();
      const next = (await s.run("scene=1&seconds=2")).summary;
      check(next.bestScore === summary.bestScore, `best score ${next.bestScore} after a best of ${summary.bestScore}`);
      check(!next.panels.includes("Consent"), "the consent panel came back on the next visit");
    },
  },
  {
    name: "desktop: consent is asked once; a reload and dt, frames and the back button",
    device: DESKTOP,
    async run(s) {
      // dt and frames: 30 frames of 0.05 s, the first visit's screen laid out.
      let { page, summary } = await s.run(`scene=1&frames=30&dt=0.05&dump-layout=${LAYOUT}`);
      check(summary.frames === 30, `frames ${summary.frames}, not 30`);
      check(Math.abs(summary.gameTime - 1.5) < 1e-3, `game time ${summary.gameTime} after 30 frames of 0.05 s`);
      check(summary.panels.includes("Consent"), `no consent panel on a first visit: ${summary.panels}`);
      const accept = (await s.layout(page)).Accept;
      check(accept, "no Accept button on the consent panel");
      await page.close();  // (a second tab would wait for this one)
      // The player accepts; the reload must not ask again.
      ({ page, summary } = await s.run("scene=1&seconds=3", (p) => p.mouse.click(accept.x, accept.y)));
      check(!summary.panels.includes("Consent"), "the consent panel stayed after Accept");
      await s.open("scene=1&seconds=2", page);
      summary = await s.summary(page);
      check(!summary.panels.includes("Consent"), "a reload asked for consent again");
      await page.close();
      // Back: the game pauses and the page stays.
      ({ page, summary } = await s.run("scene=2&seconds=4&seed=3", async (p) => {
        await p.mouse.click(DESKTOP.width / 2, DESKTOP.height / 2);  // a gesture, as a player's would be
        await new Promise((r) => setTimeout(r, 500));
        await p.evaluate(() => history.back());
      }));
      check(summary.paused === true, "the browser's back button did not pause the game");
      check(page.url().startsWith(s.origin), `the back button left the page for ${page.url()}`);
    },
  },
  {
    name: "two tabs: the second waits for the first and starts with what it saved",
    device: DESKTOP,
    async run(s) {
      const first = await s.open("scene=1&seconds=600&accept-consent");
      const second = await s.newPage();
      await second.goto(`${s.origin}/?scene=1&seconds=2`, { waitUntil: "load" });
      await second.waitForFunction(() => document.getElementById("elsewhere").classList.contains("shown"), {
        timeout: 30000,
      });
      await first.close({ runBeforeUnload: false });
      await second.bringToFront();
      const summary = await s.summary(second);
      check(!summary.panels.includes("Consent"), "the second tab lost the first one's consent");
    },
  },
  {
    name: "phone: a drag on the left half aims, the fire button fires, an autoplay game kills zombies",
    device: PHONE,
    async run(s) {
      let { page, summary } = await s.run(`scene=2&frames=20&dt=0.02&accept-consent&dump-layout=${LAYOUT}`);
      const size = await page.$eval("#canvas", (c) => [c.width, c.height, c.clientWidth, c.clientHeight]);
      check(size[0] === 1600 && size[1] === 720, `the canvas draws ${size[0]}x${size[1]} for ${size[2]}x${size[3]} CSS px`);
      const fire = (await s.layout(page)).FireButton;
      check(fire, "no FireButton on the game screen");
      const start = summary;
      await page.close();
      ({ page, summary } = await s.run("scene=2&seconds=10&seed=3", async (p) => {
        await new Promise((r) => setTimeout(r, 1500));
        await p.touchscreen.touchStart(200, 200);
        for (let i = 1; i <= 10; ++i) {
          await p.touchscreen.touchMove(200 + 12 * i, 200 - 5 * i);
          await new Promise((r) => setTimeout(r, 30));
        }
        await p.touchscreen.touchEnd();
        await new Promise((r) => setTimeout(r, 300));
        await p.touchscreen.tap(fire.x, fire.y);
      }));
      const turned = Math.max(Math.abs(summary.yaw - start.yaw), Math.abs(summary.pitch - start.pitch));
      check(turned > 2, `the drag turned the view ${turned.toFixed(2)} degrees (yaw ${start.yaw} -> ${summary.yaw})`);
      check(summary.shots >= 1, `the fire button fired ${summary.shots} shots`);
      await page.close();
      ({ page, summary } = await s.run(GAME, (p) => s.screenshot(p, "web-phone.png", 15)));
      check(summary.kills > 0, `no zombie killed: kills ${summary.kills}`);
    },
  },
  {
    name: "desktop: automatic quality steps down from high where the GPU cannot keep up with a crowd",
    device: DESKTOP,
    // A browser of its own on two cores, as the benchmarks run it: there SwiftShader
    // draws 1280x720 with 120 zombies in 30-40 ms, the page's own work in 2-3,
    // and only the interval between the frames shown says so. (SwiftShader is
    // about as slow at every rung, so the steps may then be taken back: the
    // game may end at high again.)
    cores: "0,1",
    async run(s) {
      const page = await s.newPage();
      const steps = [];
      page.on("console", (m) => {
        const step = /renderer: 3D view at (\d+)% of the screen, scenery detail (\d+)/.exec(m.text());
        if (step) steps.push(m.text());
      });
      await s.open("scene=2&crowd=120&seed=7&seconds=15&accept-consent&quality=auto", page);
      const { quality } = await s.summary(page);
      for (const step of steps) console.log(`  ${step}`);
      check(quality && quality.auto === true, `the game did not run at automatic quality: ${JSON.stringify(quality)}`);
      check(steps.length > 0, "the automatic quality never stepped down from high");
      check(!/3D view at 100% of the screen, scenery detail 0/.test(steps[0]), `its first step was not down: ${steps[0]}`);
    },
  },
  {
    name: "desktop: the name prompt takes a name typed on the keyboard to the serving server's board",
    device: DESKTOP,
    run: (s) => typeTheName(s, "Zo\u00eb at a desk", "web-name-desktop.png"),
  },
  {
    name: "phone: the name prompt's input comes up over the field and takes the typed name",
    device: PHONE,
    run: (s) => typeTheName(s, "Zo\u00eb on a phone", "web-name-phone.png"),
  },
  {
    name: "desktop: quitting from the menu shows the end card, whose button starts the game again",
    device: DESKTOP,
    async run(s) {
      // The back key (Escape) on the menu asks whether to quit: where its QUIT
      // is. (The first start's rate prompt takes the first press.)
      const { page } = await s.run(`scene=1&seconds=3&accept-consent&dump-layout=${LAYOUT}`, async (p) => {
        await sleep(800);
        await p.keyboard.press("Escape");
        await sleep(500);
        await p.keyboard.press("Escape");
      });
      const quit = (await s.layout(page)).ExitYes;
      check(quit, "no QUIT button after the back button on the menu");
      await s.open("scene=1", page);
      await sleep(1000);
      await page.keyboard.press("Escape");
      await sleep(1000);
      check(!(await page.$eval("#ended", (e) => e.classList.contains("shown"))), "the end card showed before QUIT");
      await page.mouse.click(quit.x, quit.y);
      await page.waitForFunction(() => document.getElementById("ended").classList.contains("shown"), { timeout: 30000 });
      await page.waitForFunction(() => !document.getElementById("again").disabled, { timeout: 30000 });
      const text = await page.$eval("#ended", (e) => e.innerText);
      check(/Thanks for playing/.test(text) && /Your progress is saved/.test(text), `the end card says: ${text}`);
      await s.screenshot(page, "web-ended.png", 0);
      // Play again: the page loads afresh and the game draws again.
      const drawn = new Promise((resolve) => page.on("console", (m) => /first frame of scene/.test(m.text()) && resolve()));
      const loaded = page.waitForNavigation({ waitUntil: "load" });
      await page.click("#again");
      await loaded;
      let timer;
      await Promise.race([drawn, new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Failure("the game drew nothing after Play again")), Number(options.timeout) * 1000);
      })]).finally(() => clearTimeout(timer));
      check(!(await page.$eval("#ended", (e) => e.classList.contains("shown"))), "the end card stayed after Play again");
    },
  },
];

async function main() {
  const executablePath = findChromium();
  if (!executablePath) {
    console.error("web-test: no chromium found (install Debian's chromium or set CHROMIUM)");
    return 2;
  }
  const server = await startServer(options.web);
  const { origin } = server;
  const args = chromiumArgs([
    "--disable-backgrounding-occluded-windows",
    // Sound waits for a gesture, as in a browser a player uses: the page's tap card shows.
    "--autoplay-policy=document-user-activation-required",
  ]);
  const folders = [];
  const browsers = new Map();  // cores ("" for all) -> browser
  // A browser with a profile of its own, pinned to `cores` (taskset) when given.
  const browserOn = async (cores) => {
    if (browsers.has(cores)) return browsers.get(cores);
    const profile = mkdtempSync(path.join(tmpdir(), "holdout-chromium-"));
    folders.push(profile);
    const browser = await puppeteer.launch({
      executablePath: cores ? pinnedChromium(profile, executablePath, cores) : executablePath,
      headless: true,
      args,
      userDataDir: path.join(profile, "profile"),
      defaultViewport: null,
      protocolTimeout: (Number(options.timeout) + 60) * 1000,
    });
    browsers.set(cores, browser);
    return browser;
  };
  let failed = 0;
  try {
    for (const c of cases) {
      if (options.cases && !c.name.includes(options.cases)) continue;
      const started = Date.now();
      const problems = [];
      const context = await (await browserOn(c.cores || "")).createBrowserContext();
      console.log(`web-test: ${c.name}`);
      try {
        await c.run(new Session(origin, context, c.device, problems));
      } catch (error) {
        problems.push(error instanceof Failure ? error.message : String(error && error.stack ? error.stack : error));
      } finally {
        await context.close().catch(() => {});
      }
      const seconds = ((Date.now() - started) / 1000).toFixed(1);
      if (problems.length) {
        ++failed;
        for (const p of problems) console.error(`web-test:   ${p}`);
        console.error(`web-test: FAILED ${c.name} (${seconds} s)`);
      } else {
        console.log(`web-test: passed (${seconds} s)`);
      }
    }
  } catch (error) {
    console.error(`web-test: ${error && error.message ? error.message : error}`);
    failed = failed || 1;
  } finally {
    for (const browser of browsers.values()) await browser.close().catch(() => {});
    await server.stop();
    server.removeFolder();
    for (const folder of folders) rmSync(folder, { recursive: true, force: true });
  }
  return failed ? 1 : 0;
}

process.exitCode = await main();
