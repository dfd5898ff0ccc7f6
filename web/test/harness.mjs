// What the browser tests share: the services server started with --web on a
// free loopback port, Debian's Chromium launched headless with software
// WebGL, and a page watched for errors.
import { spawn, execFileSync } from "node:child_process";
import { chmodSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.join(here, "..", "..");
// puppeteer-core is installed under build/web-node (./holdout.sh web-test does it), or HOLDOUT_NODE_MODULES.
const nodeModules = process.env.HOLDOUT_NODE_MODULES || path.join(root, "build", "web-node", "node_modules");
export const puppeteer = createRequire(path.join(nodeModules, "..", "package.json"))("puppeteer-core");

/// The services server binary: HOLDOUT_SERVER_BINARY, else the release build's.
export function serverBinary() {
  return process.env.HOLDOUT_SERVER_BINARY || path.join(root, "build", "release", "apps", "holdout-server", "holdout-server");
}

/// Starts the services server serving `web` on a free loopback port (or
/// `port`) over the database `db` (a fresh one when not given). Resolves with
/// { process, origin, port, db, stop() }; stop() sends SIGTERM and resolves
/// with the exit status.
export function startServer(web, { port = 0, db } = {}) {
  let folder = "";
  if (!db) {
    folder = mkdtempSync(path.join(tmpdir(), "holdout-services-"));
    db = path.join(folder, "services.db");
  }
  return new Promise((resolve, reject) => {
    const child = spawn(serverBinary(), ["--web", web, "--port", String(port), "--db", db], {
      stdio: ["ignore", "pipe", "inherit"],
    });
    let out = "";
    let exited = null;
    const exit = new Promise((done) =>
      child.on("exit", (code, signal) => {
        exited = code ?? signal;
        done(exited);
      }),
    );
    child.on("error", reject);
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const m = /listening on (\S+):(\d+)/.exec(out);
      if (m)
        resolve({
          process: child,
          origin: `http://${m[1]}:${m[2]}`,
          port: Number(m[2]),
          db,
          stop: () => {
            if (exited === null) child.kill("SIGTERM");
            return exit;
          },
          removeFolder: () => folder && rmSync(folder, { recursive: true, force: true }),
        });
    });
    exit.then((code) => reject(new Error(`the server stopped (status ${code}) before it listened`)));
  });
}

export function findChromium() {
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

/// A script in `folder` that starts `chromium` pinned to `cores` (taskset);
/// every process of the browser inherits the pinning. Returns its path.
export function pinnedChromium(folder, chromium, cores) {
  const script = path.join(folder, "chromium-pinned.sh");
  writeFileSync(script, `#!/bin/sh\nexec taskset -c '${cores}' '${chromium}' "$@"\n`);
  chmodSync(script, 0o755);
  return script;
}

/// The command line's `--NAME VALUE` pairs over `defaults` (every name must
/// be one of them); a bad one ends the process with status 2, naming `tool`.
export function parseOptions(argv, defaults, tool) {
  const options = { ...defaults };
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i].replace(/^--/, "");
    if (!(name in options) || argv[i + 1] === undefined) {
      console.error(`${tool}: unknown option or missing value: ${argv[i]}`);
      process.exit(2);
    }
    options[name] = argv[i + 1];
  }
  return options;
}

/// How Chromium's WebGL draws without a GPU: "swiftshader", its own
/// software Vulkan (the tests' default), or "mesa", ANGLE over the system's
/// OpenGL through EGL, which without a GPU is Mesa's llvmpipe: the
/// rasteriser the desktop game draws with under Xvfb.
export const webglBackends = {
  swiftshader: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"],
  mesa: ["--use-angle=gl-egl"],
};

/// Chromium's flags for the tests and benchmarks: headless software WebGL
/// (SwiftShader unless `backend` names another of webglBackends) and a
/// closed network, then `extra`.
export function chromiumArgs(extra = [], { backend = "swiftshader" } = {}) {
  if (!(backend in webglBackends)) throw new Error(`unknown WebGL backend ${backend}`);
  const args = [
    ...webglBackends[backend],
    "--ignore-gpu-blocklist",
    // A closed network: no calls home, no component or sync traffic.
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    ...extra,
  ];
  // Chromium refuses to start as root with its sandbox; users run it without this.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return args;
}

/// Launches headless Chromium with a profile of its own; resolves with
/// { browser, close() } (close also removes the profile).
export async function launchBrowser({ width = 1280, height = 720, timeoutSeconds = 240 } = {}) {
  const executablePath = findChromium();
  if (!executablePath) throw new Error("no chromium found (install Debian's chromium or set CHROMIUM)");
  const profile = mkdtempSync(path.join(tmpdir(), "holdout-chromium-"));
  const args = chromiumArgs([`--window-size=${width},${height}`]);
  const browser = await puppeteer.launch({
    executablePath,
    headless: true,
    args,
    userDataDir: profile,
    defaultViewport: { width, height },
    protocolTimeout: (timeoutSeconds + 60) * 1000,
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/// Records a page's errors in `problems`: uncaught exceptions, console
/// errors, and answers of 400 or more. `expected(text, url)` may excuse a
/// console error (a request to a server stopped on purpose).
export function watchPage(page, problems, expected = () => false) {
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() !== "error") return;
    const url = message.location()?.url || "";
    if (!expected(message.text(), url)) problems.push(`console error: ${message.text()} (${url})`);
  });
  page.on("response", (response) => {
    if (response.status() >= 400) problems.push(`${response.status()} for ${response.url()}`);
  });
}

/// Waits for the page's summary line (web/index.html's #summary) and returns it parsed.
export async function awaitSummary(page, timeoutSeconds) {
  await page.waitForFunction(() => document.getElementById("summary").textContent.length > 0, {
    timeout: timeoutSeconds * 1000,
    polling: 500,
  });
  return JSON.parse(await page.$eval("#summary", (e) => e.textContent));
}
