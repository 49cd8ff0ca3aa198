// The built page in Chromium, under the program's own policy, with the driver for its shell.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import { existsSync, mkdtempSync, readFileSync } from "node:fs";
import { createServer } from "node:https";
import { tmpdir } from "node:os";
import { delimiter, join } from "node:path";
import { createInterface } from "node:readline";
import { chromium } from "playwright-core";
import { build, Profile, step } from "./profile.js";

const origin = "http://helmwise.localhost";
const driverProgram = join(build, "driver");
const policy = execFileSync(driverProgram, ["--policy"], { encoding: "utf8" }).trim();
const sizes = { regular: { width: 860, height: 620 }, compact: { width: 480, height: 240 } };

const certificate = join(mkdtempSync(join(tmpdir(), "tls-")), "services.pem");
const keyAndCertificate = [
  ...["req", "-x509", "-newkey", "ed25519", "-nodes", "-keyout", `${certificate}.key`, "-out", certificate],
  ...["-subj", "/CN=services", "-addext", "subjectAltName=DNS:*.zarv.example,DNS:auth.openai.com"],
];
execFileSync("openssl", keyAndCertificate, { stdio: "ignore" });

export function launchBrowser() {
  const candidates = process.env.PATH.split(delimiter).map((folder) => join(folder, "chromium"));
  return chromium.launch({
    executablePath: candidates.find((file) => existsSync(file)),
    ignoreDefaultArgs: ["--hide-scrollbars"],
  });
}

const refusal = Symbol("status");
/** What a service answers with a status that refuses the request. */
export const refused = (status, body) => ({ [refusal]: status, body });

export class Session {
  profile = new Profile();
  /** What the https services answer, by path. Anything else is not found. */
  services = {};
  /** Commands answered here instead of by the driver, which has neither a window nor an updater. */
  answers = {
    "plugin:app|version": () => "1.2.3",
    "plugin:updater|check": () => null,
    window_control: async ({ action }) => action in sizes && (await this.page.setViewportSize(sizes[action])),
  };
  /** The name of every command called so far. */
  calls = [];
  #complaints = [];
  #driver;
  #server;

  async open(browser, options = {}) {
    this.profile.standIn("System32/taskkill.exe", [step.actsAsTaskkill()]);
    this.profile.standIn("System32/xdg-open");
    await this.#startServices();
    this.#startDriver();

    const page = (this.page = await browser.newPage({ viewport: sizes.regular, ...options }));
    page.setDefaultTimeout(20_000);
    page.on("pageerror", (error) => this.#complaints.push(error.message));
    page.on("console", (line) => line.type() === "error" && this.#complaints.push(line.text()));
    await page.route(`${origin}/**`, (route) =>
      route.fulfill({
        path: join(build, "page/dist", new URL(route.request().url()).pathname),
        headers: { "Content-Security-Policy": policy },
      }),
    );
    await page.exposeFunction("postToShell", (line) => void this.#take(line));
    await page.addInitScript(
      () => (window.transport = Object.assign(new EventTarget(), { postMessage: (line) => window.postToShell(line) })),
    );
    await page.goto(`${origin}/index.html`);
  }

  /** Fails if the page has thrown or has broken its policy. */
  async close() {
    await this.page?.close();
    if (this.#driver) process.kill(-this.#driver.pid, "SIGKILL");
    this.#server?.close();
    this.profile.remove();
    assert.deepEqual(this.#complaints, []);
  }

  button(name) {
    return this.page.getByRole("button", { name, exact: true });
  }

  /** Waits until the button is no longer blocked. */
  click(name) {
    return this.button(name).click();
  }

  goTo(name) {
    return this.page.getByRole("navigation").getByRole("button", { name }).click();
  }

  sees(text) {
    return this.page.getByRole("main").getByText(text).first().waitFor();
  }

  async fill(fields) {
    for (const [label, text] of Object.entries(fields)) await this.page.getByLabel(label, { exact: true }).fill(text);
  }

  async #startServices() {
    const tls = { key: readFileSync(`${certificate}.key`), cert: readFileSync(certificate) };
    this.#server = createServer(tls, (request, response) => {
      const answer = this.services[request.url];
      const [status, body] = answer?.[refusal] ? [answer[refusal], answer.body] : [answer ? 200 : 404, answer];
      response.statusCode = status;
      response.end(typeof body === "object" ? JSON.stringify(body) : body);
    });
    await once(this.#server.listen(0, "127.0.0.1"), "listening");
  }

  #startDriver() {
    const env = {
      ...this.profile.variables,
      TEST_CONNECT_TO: `127.0.0.1:${this.#server.address().port}`,
      TEST_CA_FILE: certificate,
      TEST_NPM_REGISTRY: "https://npm.zarv.example",
    };
    // In a process group of its own, so that the stand-ins it starts end with it.
    this.#driver = spawn(driverProgram, { env, detached: true, stdio: ["pipe", "pipe", "inherit"] });
    createInterface(this.#driver.stdout).on("line", (line) => this.#reply(JSON.parse(line)));
  }

  async #take(line) {
    const { id, command, args } = JSON.parse(line);
    this.calls.push(command);
    if (!this.answers[command]) return this.#driver.stdin.write(`${line}\n`);
    try {
      const ok = await this.answers[command](args, (progress) => this.#reply({ id, progress }));
      this.#reply({ id, ok: ok ?? null });
    } catch (error) {
      this.#reply({ id, error: error.message });
    }
  }

  #reply(data) {
    const delivery = this.page.evaluate((data) => transport.dispatchEvent(new MessageEvent("message", { data })), data);
    delivery.catch(() => {}); // The page may have gone since it asked.
  }
}
