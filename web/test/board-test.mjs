// The browser build with the services on the page's own origin, in headless
// Chromium: (1) an autoplay game that ends in death puts its kills on the
// board of the server that served the page; (2) with that server stopped in
// the middle of a game, the page plays on to its summary; (3) a game that
// ends while the server is away has its kills reach the board once the
// server is back. No page error in any (the requests that find the stopped
// server refused excepted).
//   node web/test/board-test.mjs [--web DIR] [--timeout S]
// Exit status 0 when the checks pass, 1 when one fails, 2 when it cannot run.
// HOLDOUT_SERVER_BINARY names the services server (default: the release build's).
import { existsSync } from "node:fs";
import { awaitSummary, launchBrowser, parseOptions, serverBinary, startServer, watchPage } from "./harness.mjs";

const options = parseOptions(process.argv.slice(2), { web: "build/web", timeout: "240" }, "board-test");
const timeout = Number(options.timeout);
const BOARD = "zombies_killed";
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function boardTop(origin) {
  const answer = await fetch(`${origin}/v1/leaderboards/${BOARD}/top`);
  if (answer.status !== 200) throw new Error(`the board answered ${answer.status}`);
  return (await answer.json()).entries;
}

// (1) A crowd at the start ends the game in death; the kills are reported
// through the page's HTTP to the origin.
async function scoreReachesTheBoard(browser, problems) {
  const server = await startServer(options.web);
  try {
    const page = await browser.newPage();
    watchPage(page, problems);
    await page.goto(`${server.origin}/?scene=2&autoplay&seconds=45&crowd=40&seed=3&accept-consent`, { waitUntil: "load" });
    const summary = await awaitSummary(page, timeout);
    console.log(`board-test: game over with ${summary.kills} kills (alive: ${summary.playerAlive})`);
    if (summary.playerAlive !== false) problems.push(`the game did not end in death: ${JSON.stringify(summary)}`);
    if (!(summary.kills > 0)) problems.push(`no zombie killed: kills ${summary.kills}`);
    // The report may still be on its way when the summary shows.
    let entries = [];
    for (let wait = 0; wait < 40 && entries.length === 0; ++wait) {
      entries = await boardTop(server.origin);
      if (entries.length === 0) await sleep(250);
    }
    if (entries.length !== 1) problems.push(`the board holds ${entries.length} entries, not 1: ${JSON.stringify(entries)}`);
    else if (entries[0].score !== summary.kills)
      problems.push(`the board's score is ${entries[0].score}, the game's kills ${summary.kills}`);
    else console.log(`board-test: the board of ${server.origin} holds ${entries[0].name}: ${entries[0].score}`);
    await page.close();
  } finally {
    const status = await server.stop();
    if (status !== 0) problems.push(`the server exited with status ${status}`);
    server.removeFolder();
  }
}

// (2) The server goes while the game runs; the page keeps playing, to the
// end of the game, whose score report then finds nobody.
async function playsOnWithoutTheServer(browser, problems) {
  const server = await startServer(options.web);
  let stopped = false;
  let refused = 0;
  try {
    const page = await browser.newPage();
    watchPage(page, problems, (text, url) => {
      const toApi = `${text} ${url}`.includes(`${server.origin}/v1/`);
      if (stopped && toApi) ++refused;
      return stopped && toApi;
    });
    await page.goto(`${server.origin}/?scene=2&autoplay&seconds=45&crowd=40&seed=3&accept-consent`, { waitUntil: "load" });
    await page.waitForFunction(() => window.Module && window.Module.calledRun, { timeout: timeout * 1000, polling: 200 });
    // Long enough for the sign-in to land and the first events to go.
    await sleep(5000);
    stopped = true;
    const status = await server.stop();
    if (status !== 0) problems.push(`the server exited with status ${status}`);
    console.log("board-test: server stopped mid-game");
    const summary = await awaitSummary(page, timeout);
    console.log(`board-test: summary without the server: ${summary.kills} kills, ${summary.frames} frames, game time ${summary.gameTime.toFixed(1)} s`);
    if (!(summary.kills > 0)) problems.push(`no zombie killed without the server: kills ${summary.kills}`);
    if (!(summary.gameTime >= 44 || summary.playerAlive === false)) problems.push(`the game stopped early without the server: ${summary.gameTime} s`);
    console.log(`board-test: ${refused} requests found the server gone`);
    await page.close();
  } finally {
    await server.stop();
    server.removeFolder();
  }
}

// (3) The game ends while the server is away: its report waits in the
// outbox, and reaches the board once the server is back on the same port
// and database.
async function reportWaitsForTheServer(browser, problems) {
  const first = await startServer(options.web);
  const { port, db } = first;
  let server = first;
  let away = false;
  try {
    const page = await browser.newPage();
    let gameOver = false;
    watchPage(page, problems, (text, url) => away && `${text} ${url}`.includes(`127.0.0.1:${port}/v1/`));
    page.on("console", (message) => {
      if (message.text().includes("Sending max_wave")) gameOver = true;
    });
    await page.goto(`${server.origin}/?scene=2&autoplay&seconds=70&crowd=40&seed=3&accept-consent`, { waitUntil: "load" });
    await page.waitForFunction(() => window.Module && window.Module.calledRun, { timeout: timeout * 1000, polling: 200 });
    await sleep(5000);
    away = true;
    await server.stop();
    for (let wait = 0; wait < timeout * 4 && !gameOver; ++wait) await sleep(250);
    if (!gameOver) throw new Error("the game did not end while the server was away");
    console.log("board-test: game over while the server was away; starting it again");
    server = await startServer(options.web, { port, db });
    let entries = [];
    // The session's pause after a failure doubles up to a minute.
    for (let wait = 0; wait < 90 * 4 && entries.length === 0; ++wait) {
      entries = await boardTop(server.origin);
      if (entries.length === 0) await sleep(250);
    }
    // A refusal met before the server listened again may be reported late;
    // from the kept report's arrival on, none is expected.
    await sleep(1000);
    away = false;
    const summary = await awaitSummary(page, timeout);
    if (entries.length !== 1) problems.push(`the board holds ${entries.length} entries after the server came back: ${JSON.stringify(entries)}`);
    else if (entries[0].score !== summary.kills)
      problems.push(`the board's score is ${entries[0].score}, the game's kills ${summary.kills}`);
    else console.log(`board-test: the kept report arrived: ${entries[0].name}: ${entries[0].score}`);
    await page.close();
  } finally {
    await server.stop();
    first.removeFolder();
  }
}

async function main() {
  if (!existsSync(serverBinary())) {
    console.error(`board-test: no services server at ${serverBinary()} (./holdout.sh web-test builds it)`);
    return 2;
  }
  const problems = [];
  let launched;
  try {
    launched = await launchBrowser({ timeoutSeconds: timeout });
    for (const check of [scoreReachesTheBoard, playsOnWithoutTheServer, reportWaitsForTheServer]) {
      const before = problems.length;
      await check(launched.browser, problems);
      console.log(`board-test: ${check.name}: ${problems.length === before ? "passed" : "FAILED"}`);
    }
  } catch (error) {
    problems.push(String(error && error.message ? error.message : error));
  } finally {
    if (launched) await launched.close();
  }
  for (const p of problems) console.error(`board-test: ${p}`);
  return problems.length ? 1 : 0;
}

process.exitCode = await main();
