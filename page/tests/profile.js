// A throw-away user profile, with the stand-in program for its clients and tools.
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";

if (!process.env.HELMWISE_SANDBOX)
  throw new Error("These tests stop processes by name: run them through tests/sandbox.");

export const build = resolve(process.argv[2]);
export const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

const standInProgram = readFileSync(join(build, "tests/bin/stand_in"));

/** As in tests/kit/stand_in_script.h. */
export const step = {
  prints: (text) => ({ kind: "print", bytes: btoa(text) }),
  awaits: (file) => ({ kind: "await", words: [file] }),
  hangs: () => ({ kind: "pause", words: ["600000"] }),
  actsAsTaskkill: () => ({ kind: "taskkill" }),
  exits: (code) => ({ kind: "exit", words: [String(code)] }),
};

/** Files are named from the home folder. */
export class Profile {
  root = mkdtempSync(join(tmpdir(), "用户 "));

  variables = {
    HOME: this.root,
    USERPROFILE: this.root,
    LOCALAPPDATA: this.path("AppData/Local"),
    APPDATA: this.path("AppData/Roaming"),
    TMPDIR: this.root,
    PATH: this.path("System32"),
    SystemRoot: this.root,
    STAND_IN_PROFILE: this.root,
  };

  path(file) {
    return join(this.root, file);
  }

  /** Nothing for a missing file. */
  read(file) {
    return existsSync(this.path(file)) ? readFileSync(this.path(file), "utf8") : undefined;
  }

  readJson(file) {
    return JSON.parse(this.read(file));
  }

  write(file, content, options) {
    mkdirSync(dirname(this.path(file)), { recursive: true });
    writeFileSync(this.path(file), content, options);
  }

  /** With no `when`, the steps are for every start. The script is this program's own, not that of its name. */
  standIn(file, steps = [], when = "") {
    this.write(file, standInProgram, { mode: 0o755 });
    this.write(`stand-ins/at/${file}.json`, JSON.stringify([{ when, steps }]));
  }

  startsOf(name) {
    const lines = (this.read(`stand-ins/${name}.starts`) ?? "").split("\n");
    return lines.slice(0, -1).map((line) => JSON.parse(line));
  }

  /** A copy as the program itself would have unpacked it. It runs until it is stopped. */
  installCodex(version = "1.0.0.0") {
    const folder = "AppData/Local/Programs/Codex";
    this.standIn(`${folder}/Codex.exe`, [step.hangs()]);
    this.write(
      `${folder}/AppxManifest.xml`,
      `<Package><Identity Name="OpenAI.Codex" Version="${version}" ProcessorArchitecture="x64" />
       <Applications><Application Id="App" Executable="app\\Codex.exe" /></Applications></Package>`,
    );
    const metadata = {
      schema: 1,
      identity: "OpenAI.Codex",
      version,
      arch: "x64",
      entry: "Codex.exe",
      sourceSha256: sha256("the package"),
      installComplete: true,
      layout: "flatten-v1",
      entrySha256: sha256(standInProgram),
      activeInstallKind: "portable",
    };
    this.write(`${folder}/.codex-managed`, JSON.stringify(metadata));
  }

  remove() {
    rmSync(this.root, { recursive: true, maxRetries: 5 });
  }
}
