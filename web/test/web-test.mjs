// The browser build in Debian's Chromium, headless with software WebGL:
// serves build/web on a free loopback port, loads an autoplay game, waits
// for the page's summary line and checks that the game killed zombies and
// that the page raised no error. Writes a screenshot.
//   node web/test/web-test.mjs [--web DIR] [--screenshot PNG] [--query Q] [--timeout S]
//                              [--width CSS_PX] [--height CSS_PX] [--scale RATIO] [--touch 1]
// (a phone: --width 800 --height 360 --scale 3 --touch 1)
// Exit status 0 when the checks pass, 1 when one fails, 2 when it cannot run.
// CHROMIUM names the browser (default: chromium on PATH).
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
// puppeteer-core is installed under build/web-node (./holdout.sh web-test does it), or HOLDOUT_NODE_MODULES.
const nodeModules = process.env.HOLDOUT_NODE_MODULES || path.join(here, "..", "..", "build", "web-node", "node_modules");
const puppeteer = createRequire(path.join(nodeModules, "..", "package.json"))("puppeteer-core");
const options = {
  web: "build/web",
  screenshot: "",
  query: "scene=2&autoplay&seconds=40&seed=3&accept-consent",
  timeout: "240",
  width: "1280",
  height: "720",
  scale: "1",
  touch: "0",
};
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i += 2) {
  const name = argv[i].replace(/^--/, "");
  if (!(name in options) || argv[i + 1] === undefined) {
    console.error(`web-test: unknown option or missing value: ${argv[i]}`);
    process.exit(2);
  }
  options[name] = argv[i + 1];
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("which", [name], { encoding: "utf8" }).trim();
    } catch {
      // not this one
    }
  }
  return "";
}

// Starts the services server with --web on a free port and a database of
// its own; resolves with the process and its address.
function startServer() {
  return new Promise((resolve, reject) => {
    const binary = process.env.HOLDOUT_SERVER_BINARY || path.join(here, "..", "..", "build", "release", "apps", "holdout-server", "holdout-server");
    const db = path.join(mkdtempSync(path.join(tmpdir(), "holdout-services-")), "services.db");
    const server = spawn(binary, ["--web", options.web, "--port", "0", "--db", db], {
      stdio: ["ignore", "pipe", "inherit"],
    });
    let out = "";
    server.stdout.on("data", (chunk) => {
      out += chunk;
      const m = /listening on (\S+):(\d+)/.exec(out);
      if (m) resolve({ server, origin: `http://${m[1]}:${m[2]}` });
    });
    server.on("exit", (code) => reject(new Error(`the server stopped (status ${code})`)));
  });
}

async function main() {
  const executablePath = findChromium();
  if (!executablePath) {
    console.error("web-test: no chromium found (install Debian's chromium or set CHROMIUM)");
    return 2;
  }
  const { server, origin } = await startServer();
  const profile = mkdtempSync(path.join(tmpdir(), "holdout-chromium-"));
  const args = [
    "--use-angle=swiftshader",
    "--enable-unsafe-swiftshader",
    "--ignore-gpu-blocklist",
    // A closed network: no calls home, no component or sync traffic.
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    `--window-size=${options.width},${options.height}`,
  ];
  // Chromium refuses to start as root with its sandbox; users run it without this.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  let browser;
  const problems = [];
  try {
    browser = await puppeteer.launch({
      executablePath,
      headless: true,
      args,
      userDataDir: profile,
      defaultViewport: {
        width: Number(options.width),
        height: Number(options.height),
        deviceScaleFactor: Number(options.scale),
        hasTouch: options.touch === "1",
        isMobile: options.touch === "1",
        isLandscape: Number(options.width) > Number(options.height),
      },
      protocolTimeout: (Number(options.timeout) + 60) * 1000,
    });
    const page = await browser.newPage();
    page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
    page.on("console", (message) => {
      if (message.type() === "error") problems.push(`console error: ${message.text()}`);
    });
    page.on("response", (response) => {
      if (response.status() >= 400) problems.push(`${response.status()} for ${response.url()}`);
    });
    const started = Date.now();
    await page.goto(`${origin}/?${options.query}`, { waitUntil: "load" });
    await page.waitForFunction(() => document.getElementById("summary").textContent.length > 0, {
      timeout: Number(options.timeout) * 1000,
      polling: 500,
    });
    const line = await page.$eval("#summary", (e) => e.textContent);
    console.log(line);
    console.log(`web-test: summary after ${((Date.now() - started) / 1000).toFixed(1)} s`);
    if (options.screenshot) {
      await page.$eval("#summary", (e) => (e.style.visibility = "hidden"));
      await page.screenshot({ path: options.screenshot });
      console.log(`web-test: screenshot written to ${options.screenshot}`);
    }
    const summary = JSON.parse(line);
    if (!(summary.kills > 0)) problems.push(`no zombie killed: kills ${summary.kills}`);
  } catch (error) {
    problems.push(String(error && error.message ? error.message : error));
  } finally {
    if (browser) await browser.close();
    server.kill("SIGTERM");
    rmSync(profile, { recursive: true, force: true });
  }
  for (const p of problems) console.error(`web-test: ${p}`);
  return problems.length ? 1 : 0;
}

process.exitCode = await main();
