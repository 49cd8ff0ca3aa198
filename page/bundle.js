// node bundle.js FOLDER
//
// Builds the page into FOLDER/dist and packs that into FOLDER/page.bundle, which the program embeds:
// one line of JSON, the index, and after it the Brotli streams. Files with equal content share a stream.
import { createHash } from "node:crypto";
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync } from "node:zlib";
import { build } from "vite";

const folder = resolve(process.argv[2]);
const dist = join(folder, "dist");

function keysBelow(key) {
  return readdirSync(dist + key, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? keysBelow(`${key}/${entry.name}`) : `${key}/${entry.name}`,
  );
}

function pack(keys) {
  const index = { assets: [], scriptHashes: [] };
  const places = new Map();
  let streams = Buffer.alloc(0);
  for (const key of keys) {
    const content = readFileSync(dist + key);
    const digest = createHash("sha256").update(content).digest("base64");
    if (!places.has(digest)) {
      const stream = brotliCompressSync(content);
      places.set(digest, { offset: streams.length, length: stream.length, size: content.length });
      streams = Buffer.concat([streams, stream]);
    }
    index.assets.push({ key, ...places.get(digest) });
    if (key.endsWith(".js")) index.scriptHashes.push(`'sha256-${digest}'`);
  }
  return Buffer.concat([Buffer.from(`${JSON.stringify(index)}\n`), streams]);
}

await build({
  root: fileURLToPath(new URL(".", import.meta.url)),
  logLevel: "warn",
  build: { outDir: dist, emptyOutDir: true },
});
writeFileSync(join(folder, "page.bundle"), pack(keysBelow("").sort(new Intl.Collator("en").compare)));
