// A small static server for the browser build, until the services server
// serves it itself: the folder's files with their types (application/wasm
// among them), the precompressed .gz beside a file when the browser takes
// gzip, and cache headers that make the browser check back (ETag) for names
// without a content hash.
//   node web/serve.mjs [--web DIR] [--host HOST] [--port PORT]
// Prints "listening on HOST:PORT" once it accepts connections (PORT 0 picks a free one).
import { createServer } from "node:http";
import { createReadStream, promises as fs } from "node:fs";
import path from "node:path";

const options = { web: "build/web", host: "127.0.0.1", port: "8080" };
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i += 2) {
  const name = argv[i].replace(/^--/, "");
  if (!(name in options) || argv[i + 1] === undefined) {
    console.error(`serve: unknown option or missing value: ${argv[i]}`);
    process.exit(2);
  }
  options[name] = argv[i + 1];
}
const root = path.resolve(options.web);

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".json": "application/json",
  ".png": "image/png",
  ".css": "text/css; charset=utf-8",
  ".txt": "text/plain; charset=utf-8",
};

// A name with a content hash in it (holdout.3f2a9c1e.wasm) never changes.
const HASHED = /\.[0-9a-f]{8,}\.[a-z]+$/;

async function handle(request, response) {
  if (request.method !== "GET" && request.method !== "HEAD") {
    response.writeHead(405, { Allow: "GET, HEAD" }).end();
    return;
  }
  let pathname;
  try {
    pathname = decodeURIComponent(new URL(request.url, "http://x").pathname);
  } catch {
    response.writeHead(400).end();
    return;
  }
  if (pathname.endsWith("/")) pathname += "index.html";
  const file = path.join(root, path.normalize(pathname));
  // Nothing outside the folder, and no dot-files.
  if (!file.startsWith(root + path.sep) || /(^|[/\\])\./.test(path.relative(root, file))) {
    response.writeHead(404).end();
    return;
  }
  const type = TYPES[path.extname(file)];
  let stat;
  try {
    stat = await fs.stat(file);
  } catch {
    stat = null;
  }
  if (!type || !stat || !stat.isFile()) {
    response.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
    return;
  }
  let body = file;
  const headers = { "Content-Type": type, Vary: "Accept-Encoding", "X-Content-Type-Options": "nosniff" };
  if (/\bgzip\b/.test(request.headers["accept-encoding"] || "")) {
    try {
      const zipped = await fs.stat(file + ".gz");
      if (zipped.isFile() && zipped.mtimeMs >= stat.mtimeMs) {
        body = file + ".gz";
        stat = zipped;
        headers["Content-Encoding"] = "gzip";
      }
    } catch {
      // no precompressed copy: the file as it is
    }
  }
  const etag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}${headers["Content-Encoding"] ? "-gz" : ""}"`;
  headers.ETag = etag;
  headers["Cache-Control"] = HASHED.test(file) ? "public, max-age=31536000, immutable" : "no-cache";
  if (request.headers["if-none-match"] === etag) {
    response.writeHead(304, headers).end();
    return;
  }
  headers["Content-Length"] = stat.size;
  response.writeHead(200, headers);
  if (request.method === "HEAD") {
    response.end();
    return;
  }
  createReadStream(body).on("error", () => response.destroy()).pipe(response);
}

const server = createServer((request, response) => {
  handle(request, response).catch(() => {
    if (!response.headersSent) response.writeHead(500);
    response.end();
  });
});
server.listen(Number(options.port), options.host, () => {
  const address = server.address();
  console.log(`listening on ${address.address}:${address.port}`);
});
for (const signal of ["SIGINT", "SIGTERM"]) process.on(signal, () => server.close(() => process.exit(0)));
