// tests/sandbox node page/tests/page.test.js BUILD_FOLDER
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { statSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { build, step } from "./profile.js";
import { launchBrowser, refused, Session } from "./session.js";

const key = "sk-very-secret";
const codexConfig = ".codex/config.toml";
const ownConfig = '# mine\nmodel = "own-model"\n';
const claudeCode = ".local/bin/claude.exe";
const claudeDesktop = "AppData/Local/ZARVPortable/Claude/app/claude.exe";

let browser;

/** `prepare` sets the stage before the page loads. */
function flow(name, { prepare, run }) {
  it(name, async () => {
    const session = new Session();
    try {
      prepare?.(session);
      await session.open(browser);
      await run(session);
    } finally {
      await session.close();
    }
  });
}

async function eventually(ask) {
  for (let tries = 0; tries < 400; ++tries, await sleep(50)) if (ask()) return ask();
  assert.fail(`never came true: ${ask}`);
}

async function preview(user, fields) {
  await user.click("连接网关");
  await user.fill({ "调用 Key": key, 模型: "alpha，beta", ...fields });
  await user.click("预览修改");
}

async function confirm(user) {
  await user.click("确认写入");
  await user.sees("网关配置已写入");
}

async function disconnect(user) {
  await user.click("断开");
  await user.sees("已移除网关配置");
}

function tokensOf(name) {
  const claims = { email: `${name}@example.com`, "https://api.openai.com/auth": { chatgpt_account_id: name } };
  const idToken = `e30.${Buffer.from(JSON.stringify(claims)).toString("base64url")}.signature`;
  return { id_token: idToken, access_token: "access", refresh_token: `refresh-${name}` };
}

const signCodexIn = (profile, name) =>
  profile.write(".codex/auth.json", JSON.stringify({ auth_mode: "chatgpt", tokens: tokensOf(name) }));

const timesCalled = (user, command) => user.calls.filter((name) => name === command).length;

/** What the field says below its label. */
const hintOf = (user, label) =>
  user.page
    .getByLabel(label, { exact: true })
    .evaluate((field) => document.getElementById(field.getAttribute("aria-describedby")).textContent);

/** Codex's command line, which the program counts as Codex, runs until the work is done. */
async function whileCodexCommandLineRuns(profile, work) {
  profile.standIn("npm/codex.exe", [step.hangs()]);
  const commandLine = spawn(profile.path("npm/codex.exe"), { env: profile.variables, stdio: "ignore" });
  try {
    await work();
  } finally {
    commandLine.kill();
  }
}

/** By the title bar's button or by Alt+F4, which the shell leaves to the page while work runs. */
async function asksBeforeClosing(user, work) {
  const actions = [];
  user.answers.window_control = ({ action }) => void actions.push(action);
  await user.click("关闭");
  await user.click("取消");
  await user.page.evaluate(() => transport.dispatchEvent(new MessageEvent("message", { data: { closing: true } })));
  await user.page.getByRole("alertdialog", { name: work }).waitFor();
  assert.ok(!actions.includes("close"));
  await user.click("仍然关闭");
  await eventually(() => actions.includes("close"));
}

describe("the page", () => {
  before(async () => (browser = await launchBrowser()));
  after(() => browser.close());

  it("stays under 100 KiB", () => assert.ok(statSync(join(build, "page/page.bundle")).size < 100 * 1024));

  flow("connects Codex only after the preview, shows the key nowhere, and gives the file back", {
    prepare: ({ profile }) => profile.write(codexConfig, ownConfig),
    async run(user) {
      const { page, profile } = user;
      await user.click("连接网关");
      assert.match(await page.getByLabel("网关地址").inputValue(), /^https:\/\/.+\/v1$/);
      assert.equal(await page.getByLabel("调用 Key").getAttribute("type"), "password");
      await user.fill({ "调用 Key": key, 模型: "alpha beta, gamma" });
      await page.getByLabel("beta").check();
      await user.button("预览修改").dblclick({ delay: 150 });
      await user.sees(profile.path(codexConfig));
      assert.equal(timesCalled(user, "apply_changes"), 0);
      assert.equal(profile.read(codexConfig), ownConfig);
      assert.ok(!(await page.content()).includes(key));

      await confirm(user);
      await page.getByRole("region", { name: "已配置" }).getByText("地址和 Key 未经验证").waitFor();
      assert.match(profile.read(codexConfig), /^model = "beta"$/m);
      assert.ok(!JSON.stringify(await page.context().storageState()).includes(key));

      await disconnect(user);
      assert.equal(profile.read(codexConfig), ownConfig);
    },
  });

  flow("connects the other clients with a connection that was entered once", {
    async run(user) {
      const { profile } = user;
      await user.goTo("WorkBuddy");
      await preview(user, { 网关地址: "https://gateway.example" });
      await confirm(user);
      assert.ok(profile.read(".workbuddy/models.json").includes(key));

      await user.goTo("Claude Desktop");
      await user.click("连接网关");
      await user.click("预览修改");
      await confirm(user);
      const library = "AppData/Local/Claude-3p/configLibrary";
      const entry = `${library}/${profile.readJson(`${library}/_meta.json`).appliedId}.json`;
      assert.equal(profile.readJson(entry).inferenceGatewayApiKey, key);
      await disconnect(user);
      assert.equal(profile.read(entry), undefined);

      await user.goTo("Claude Code");
      await user.click("连接网关");
      await user.sees(profile.path(".claude/settings.json"));
      await confirm(user);
      assert.equal(profile.readJson(".claude/settings.json").env.ANTHROPIC_BASE_URL, "https://gateway.example");
      await disconnect(user);
      assert.deepEqual(profile.readJson(".claude/settings.json"), {});
    },
  });

  flow("starts a change from the client's own gateway, and offers the saved key to no other", {
    async run(user) {
      const field = (label) => user.page.getByLabel(label, { exact: true }).inputValue();
      await preview(user, { 网关地址: "https://a.example" });
      await confirm(user);
      await user.goTo("Claude Desktop");
      await preview(user, { 网关地址: "https://b.example", "调用 Key": "sk-of-b", 模型: "gamma delta" });
      await confirm(user);

      await user.goTo("Codex");
      await user.click("更改连接");
      assert.deepEqual([await field("网关地址"), await field("模型")], ["https://a.example/v1", "alpha"]);
      for (const [address, offered] of [
        ["https://a.example/v1", ""],
        ["https://b.example/other", "sk-of-b"],
        ["https://b.example.org", ""],
        // Not read here, but written all the same.
        ["https://1.2.3.4.5/v1", ""],
      ]) {
        await user.fill({ 网关地址: address });
        assert.equal(await field("调用 Key"), offered);
      }
      // Emptied to be typed again, the address names no other gateway yet.
      for (const address of ["", "https://"]) {
        await user.fill({ 网关地址: address });
        assert.deepEqual(
          [await field("调用 Key"), await hintOf(user, "调用 Key")],
          ["sk-of-b", "保存在本机，下次自动填入"],
        );
      }
      // Typed again key by key, the address keeps the key in sight, but sends it nowhere until it is whole.
      const previewIsBlocked = () => user.page.getByRole("button", { name: "预览修改", disabled: true }).count();
      for (const address of ["https://b", "https://b.exampl"]) {
        await user.fill({ 网关地址: address });
        assert.deepEqual(
          [await field("调用 Key"), await hintOf(user, "网关地址"), await previewIsBlocked()],
          ["sk-of-b", "已保存的 Key 只用于 https://b.example/v1：填完地址或填写新的 Key 后才能预览", 1],
        );
      }
      await user.fill({ "调用 Key": "key-of-mine" });
      assert.deepEqual([await hintOf(user, "网关地址"), await previewIsBlocked()], ["", 0]);
      await user.fill({ 网关地址: "https://b.example", "调用 Key": "sk-of-b " });
      await user.fill({ 网关地址: "https://a.example" });
      assert.equal(await field("调用 Key"), "");
      assert.equal(await hintOf(user, "调用 Key"), "已保存的 Key 属于另一个地址，请重新填写");
      await user.fill({ "调用 Key": "  " });
      assert.match(await hintOf(user, "调用 Key"), /^请填写调用 Key/);

      await user.fill({ "调用 Key": key });
      assert.equal(await hintOf(user, "调用 Key"), "保存在本机，下次自动填入");
      await user.click("预览修改");
      await confirm(user);
      await user.goTo("Claude Desktop");
      await user.click("更改连接");
      assert.equal(await field("模型"), "gamma, delta");
    },
  });

  flow("leads someone who has only Claude Code through Claude Desktop's form, also from the compact window", {
    prepare: ({ profile }) => profile.standIn(claudeCode, [step.prints("2.0.14")]),
    async run(user) {
      const { page, profile } = user;
      /** The Claude clients are given the gateway's address without the version of its API. */
      async function enter(address, written) {
        await user.sees("也会写入 Claude Desktop");
        await user.sees("第 1 步，共 3 步");
        await user.fill({ 网关地址: address, "调用 Key": key, 模型: "alpha" });
        await user.click("预览修改");
        await user.sees("第 2 步，共 3 步");
        await user.sees(`ZARV Route（${written}）`);
        await user.click("确认写入");
        await user.sees("第 3 步，共 3 步");
        await user.sees(`写入已保存的网关地址（${written}）`);
        await user.sees(profile.path(".claude/settings.json"));
        await confirm(user);
        assert.equal(profile.readJson(".claude/settings.json").env.ANTHROPIC_BASE_URL, written);
      }
      const shows = (address) =>
        page.getByRole("region", { name: "已配置" }).getByText(address, { exact: true }).waitFor();

      await user.click("切换到精简窗口");
      await user.goTo("Claude Code");
      await user.click("连接网关");
      await user.click("填写连接信息");
      await enter("https://a.example", "https://a.example");

      await user.click("切换到完整窗口");
      await shows("https://a.example");
      await user.sees("alpha");
      await user.click("更改连接");
      await user.click("改用其他连接");
      await user.sees("现有的连接（https://a.example）会被替换");
      await enter("https://b.example/v1/", "https://b.example");
      await shows("https://b.example");
    },
  });

  flow("reads Claude Code's version and opens Claude Desktop, though their programs have one name", {
    prepare({ profile }) {
      profile.standIn(claudeCode, [step.prints("2.0.14")]);
      profile.standIn(claudeDesktop, [step.hangs()]);
    },
    async run(user) {
      await user.goTo("Claude Code");
      await user.sees("版本 2.0.14");
      await user.goTo("Claude Desktop");
      await user.click("打开 Claude Desktop");
      await user.sees("运行中");
      for (const size of ["切换到精简窗口", "切换到完整窗口"]) {
        await user.click(size);
        await user.goTo("Claude Code");
        await user.sees("与 Claude Desktop 的进程同名，无法区分。");
      }
    },
  });

  flow("reports a damaged file, and still disconnects a client that has been pointed elsewhere", {
    prepare: ({ profile }) => profile.write(".claude/settings.json", "{ broken"),
    async run(user) {
      await user.goTo("Claude Code");
      await user.sees("无法处理 Claude Code 的配置文件");

      await user.goTo("Claude Desktop");
      await preview(user);
      await confirm(user);
      const library = "AppData/Local/Claude-3p/configLibrary";
      const meta = user.profile.readJson(`${library}/_meta.json`);
      user.profile.write(`${library}/_meta.json`, JSON.stringify({ ...meta, appliedId: "theirs" }));
      await user.click("重新检测");
      await user.sees("未连接");
      await disconnect(user);
      assert.equal(user.profile.read(`${library}/${meta.appliedId}.json`), undefined);
    },
  });

  flow("asks for Claude Code to be connected again, and says where settings of the user's own reach the gateway", {
    async run(user) {
      const { page, profile } = user;
      const settings = ".claude/settings.json";
      const summary = (text) => page.getByRole("navigation").getByRole("button", { name: `Claude Code ${text}` });
      await user.goTo("WorkBuddy");
      await preview(user, { 网关地址: "https://gateway.example" });
      await confirm(user);

      // As an earlier release wrote it, without the empty key.
      const env = { ANTHROPIC_BASE_URL: "https://gateway.example", ANTHROPIC_AUTH_TOKEN: key, ZARV_MANAGED: "1" };
      for (const kind of ["", "_DEFAULT_OPUS", "_DEFAULT_SONNET", "_DEFAULT_HAIKU"])
        env[`ANTHROPIC${kind}_MODEL`] = "alpha";
      profile.write(settings, JSON.stringify({ env }));
      await user.goTo("Claude Code");
      await user.click("重新检测");
      await summary("配置需手动处理").waitFor();
      await user.sees("环境变量里如有 ANTHROPIC_API_KEY 或 ANTHROPIC_CUSTOM_HEADERS，它们也会随请求发给网关");
      await user.click("更改连接");
      await confirm(user);
      assert.equal(profile.readJson(settings).env.ANTHROPIC_API_KEY, "");
      await summary("已配置 · 未安装").waitFor();
      assert.equal(await page.getByRole("alert").count(), 0);

      // A helper of the user's added while connected sends their key beside ours, and the gateway stays.
      profile.write(settings, JSON.stringify({ ...profile.readJson(settings), apiKeyHelper: "print-my-key" }));
      await user.click("重新检测");
      await user.sees("apiKeyHelper 不是本程序写入的");
      assert.equal(await page.getByText("已改用其他配置").count(), 0);

      // Its token renewed by hand: the gateway is reached with what is not ours, which is not 未连接 either.
      const byHand = JSON.stringify({
        env: { ANTHROPIC_BASE_URL: "https://gateway.example", ANTHROPIC_AUTH_TOKEN: "own" },
      });
      profile.write(settings, byHand);
      await user.click("重新检测");
      await summary("网关设置需留意").waitFor();
      await user.sees("需要留意");
      await user.sees("正用你自己改过的 ANTHROPIC_AUTH_TOKEN 访问网关 https://gateway.example");
      await user.click("切换到精简窗口");
      await user.sees("网关设置需留意");
      assert.equal(profile.read(settings), byHand);
    },
  });

  flow("returns to the filled form when the address or key is refused or the file has changed since the preview", {
    async run(user) {
      const previewIsBlocked = () => user.page.getByRole("button", { name: "预览修改", disabled: true }).waitFor();
      await user.click("连接网关");
      assert.match(await hintOf(user, "调用 Key"), /^请填写调用 Key/);
      assert.equal(await user.page.getByLabel("网关地址").getAttribute("placeholder"), null);
      await user.fill({ 网关地址: " ", "调用 Key": key, 模型: "alpha" });
      await previewIsBlocked();
      assert.match(await hintOf(user, "网关地址"), /^请填写网关地址，例如 https:\/\/.+\/v1$/);
      await user.fill({ 网关地址: "https://gateway.example", 模型: "，, ；" });
      assert.equal(await hintOf(user, "网关地址"), "");
      await previewIsBlocked();
      await user.sees("至少填写一个模型");
      await user.fill({ 网关地址: "http://gateway.example", 模型: "alpha" });
      await user.click("预览修改");
      await user.sees("网关地址必须使用 HTTPS");
      for (const [fields, refusal] of [
        [{ 网关地址: "https://gateway.example/v1/responses" }, "请去掉末尾的 /responses"],
        [{ 网关地址: "https://gateway.example", "调用 Key": `密钥：${key}` }, "调用 Key 只能包含"],
      ]) {
        await user.fill(fields);
        await user.click("预览修改");
        await user.sees(refusal);
      }
      await user.fill({ "调用 Key": key });
      await user.click("预览修改");
      await user.sees("将要做的修改");

      user.profile.write(codexConfig, ownConfig);
      await user.click("确认写入");
      await user.sees("请重新预览");
      assert.equal(user.profile.read(codexConfig), ownConfig);
      await user.click("预览修改");
      await confirm(user);
    },
  });

  flow("judges Claude Desktop's form before its preview, as Codex's, and shows an address as it is written", {
    async run(user) {
      const { page, profile } = user;
      await user.goTo("Claude Desktop");
      await user.click("连接网关");
      await user.fill({ 模型: "alpha" });
      for (const [fields, refusal] of [
        [{ 网关地址: "https://gw.zarv.example/v1/models", "调用 Key": key }, "请去掉末尾的 /models"],
        [{ 网关地址: "https://gw.zarv.example /v1" }, "网关地址不能包含空格"],
        [{ 网关地址: "https://gw.zarv.example/v1。" }, "网关地址里多了「。」"],
        [{ 网关地址: "https://gw.zarv.example", "调用 Key": `Bearer ${key}` }, "不要带 Authorization: 或 Bearer"],
        [{ "调用 Key": "sk-very secret" }, "调用 Key 中间不能有空格"],
      ]) {
        await user.fill(fields);
        await user.click("预览修改");
        await user.sees(refusal);
        assert.equal(await page.getByText("将要做的修改").count(), 0);
      }

      await user.fill({ 网关地址: "https://网关.zarv.example/路径/v1", "调用 Key": key });
      await user.click("预览修改");
      await user.sees("ZARV Route（https://网关.zarv.example/路径）");
      await confirm(user);
      const library = "AppData/Local/Claude-3p/configLibrary";
      const entry = profile.readJson(`${library}/${profile.readJson(`${library}/_meta.json`).appliedId}.json`);
      assert.equal(entry.inferenceGatewayBaseUrl, "https://网关.zarv.example/路径");
      await page
        .getByRole("region", { name: "已配置" })
        .getByText("https://网关.zarv.example/路径", { exact: true })
        .waitFor();

      await user.goTo("Claude Code");
      await user.click("连接网关");
      await user.sees("写入已保存的网关地址（https://网关.zarv.example/路径）");
    },
  });

  flow("is worked by the keyboard alone", {
    async run(user) {
      const { keyboard } = user.page;
      async function tabTo(target) {
        await target.waitFor();
        for (let presses = 0; !(await target.evaluate((one) => one.matches(":focus-visible"))); ++presses) {
          assert.ok(presses < 20, `out of reach: ${target}`);
          await keyboard.press("Tab");
        }
      }

      await tabTo(user.button("连接网关"));
      await keyboard.press("Enter");
      await tabTo(user.page.getByLabel("调用 Key"));
      await keyboard.type(key);
      await keyboard.press("Tab");
      await keyboard.type("alpha\n");
      await tabTo(user.button("确认写入"));
      await keyboard.press("Space");
      await user.sees("网关配置已写入");
    },
  });

  flow("takes the next step in the compact window, which grows for the preview and is remembered", {
    prepare: ({ profile }) => profile.installCodex(),
    async run(user) {
      const hasWidth = (width) => user.page.waitForFunction((width) => innerWidth === width, width);
      await user.click("切换到精简窗口");
      await hasWidth(480);
      await user.button("打开 Codex").waitFor();
      await preview(user);
      await hasWidth(860);
      await confirm(user);
      await hasWidth(480);

      await user.click("打开 Codex");
      await user.sees("已配置 · 运行中");
      assert.deepEqual(user.profile.startsOf("Codex.exe")[0].variables.slice(0, 1), [`ZARV_API_KEY=${key}`]);
      await user.click("停止");
      await user.click("全部停止");
      await user.sees("已配置 · 未运行");

      await user.page.setViewportSize({ width: 860, height: 620 });
      await user.page.reload();
      await hasWidth(480);
    },
  });

  flow("offers to stop a Codex that runs unconnected from the compact window, as from the regular one", {
    prepare: ({ profile }) => profile.installCodex(),
    async run(user) {
      const { profile } = user;
      const codex = spawn(profile.path("AppData/Local/Programs/Codex/Codex.exe"), { env: profile.variables });
      try {
        await user.click("切换到精简窗口");
        await user.sees("未连接 · 运行中");
        for (const button of ["打开 Codex", "连接网关"]) await user.button(button).waitFor();
        const lines = (text) => text.evaluate((one) => one.offsetHeight / parseFloat(getComputedStyle(one).lineHeight));
        assert.equal(await lines(user.page.getByRole("main").getByText("未连接 · 运行中")), 1);
        await user.click("停止");
        await user.click("全部停止");
        await user.sees("未连接 · 未运行");
      } finally {
        codex.kill();
      }
    },
  });

  flow("asks before it ends a namesake of Codex, and opens a Codex that has an official login", {
    prepare: ({ profile }) => signCodexIn(profile, "lin"),
    async run(user) {
      const { profile } = user;
      async function cancelled(button) {
        await user.click(button);
        await user.sees("Codex 命令行和 ChatGPT 都会被结束");
        await user.click("取消");
      }

      await whileCodexCommandLineRuns(profile, async () => {
        await user.sees("运行中");
        for (const button of ["一键安装", "停止"]) await cancelled(button);
        profile.installCodex();
        await user.click("重新检测");
        await cancelled("一键汉化");
        await user.click("切换到精简窗口");
        await cancelled("打开 Codex");
        assert.deepEqual(profile.startsOf("taskkill.exe"), []);

        await user.click("打开 Codex");
        await user.click("结束并打开");
        await eventually(() => profile.startsOf("Codex.exe").length);
      });
    },
  });

  flow("notices that a client has ended, and leaves WorkBuddy's removal to Windows", {
    prepare: ({ profile }) =>
      profile.standIn("AppData/Local/Programs/WorkBuddy/WorkBuddy.exe", [step.awaits(profile.path("quit"))]),
    async run(user) {
      await user.goTo("WorkBuddy");
      await user.sees("设置 → 应用");
      assert.equal(await user.button("卸载").count(), 0);
      await user.click("打开 WorkBuddy");
      await user.sees("运行中");
      user.profile.write("quit", "");
      await user.sees("未运行");
    },
  });

  flow("uninstalls Codex only after a confirmation", {
    prepare({ profile }) {
      profile.installCodex();
      profile.standIn("System32/powershell.exe");
    },
    async run(user) {
      await user.click("卸载");
      await user.click("取消");
      assert.equal(timesCalled(user, "uninstall_client"), 0);
      await user.click("卸载");
      await user.click("确认卸载");
      await user.sees(`账号与配置（${user.profile.path(".codex")}）保留`);
      await user.sees("未安装");
      assert.equal(user.profile.read("AppData/Local/Programs/Codex/Codex.exe"), undefined);
    },
  });

  flow("installs Claude Code once, however often it is asked, while the user looks elsewhere", {
    prepare: ({ profile }) => profile.standIn("System32/powershell.exe", [step.awaits(profile.path("done"))], "irm"),
    async run(user) {
      await user.goTo("Claude Code");
      await user.button("一键安装").evaluate((button) => [button.click(), button.click()]);
      await user.page.getByRole("progressbar", { name: "正在准备官方安装脚本" }).waitFor();
      await user.goTo("Codex");
      user.profile.standIn(claudeCode, [step.prints("2.0.14 (Claude Code)")]);
      user.profile.write("done", "");

      await user.goTo("Claude Code");
      await user.sees("Claude Code 安装完成：v2.0.14");
      await user.sees("版本 2.0.14");
      assert.equal(timesCalled(user, "install_or_update_claude"), 1);
    },
  });

  flow("finds a newer Codex, and says why an install or a localization failed", {
    prepare: ({ profile }) => profile.installCodex(),
    async run(user) {
      await user.click("检查更新");
      await user.sees("所有来源均不可用");

      const architectures = { x64: { packageMoniker: "Codex" } };
      user.services["/latest/manifest"] = {
        sources: { windows: { version: "2.0.0.0", architectures } },
        derived: { latestChecksums: { "Codex.Msix": "0".repeat(64) } },
      };
      user.services["/latest/win-x64"] = "not the package";
      await user.click("检查更新");
      await user.sees("版本 1.0.0.0，可更新到 2.0.0.0");
      await user.click("更新");
      await user.sees("SHA-256 校验失败");

      await user.click("一键汉化");
      await user.page.getByRole("alert").getByText("语言包").waitFor();

      user.services = {};
      await user.goTo("Claude Desktop");
      await user.click("一键安装");
      await user.goTo("WorkBuddy");
      await user.goTo("Claude Desktop 安装失败");
      await user.sees("安装包服务器返回错误");
    },
  });

  flow("shows a localization's progress, and takes an answer that is not localized for a failure", {
    prepare: ({ profile }) => profile.installCodex(),
    async run(user) {
      for (const [localized, role] of [
        [false, "alert"],
        [true, "status"],
      ]) {
        user.answers.apply_codex_localization = async (_, report) => {
          report({ percent: 70, detail: "正在安装简体中文…" });
          await user.page.locator("[aria-valuenow='70']").waitFor();
          return { localized, detail: "汉化的结果" };
        };
        await user.click("一键汉化");
        await user.page.getByRole(role).getByText("汉化的结果").waitFor();
      }
    },
  });

  flow("adds a sign-in through the browser, keeps the one that Codex had, and switches back from the gateway", {
    prepare({ profile, services }) {
      signCodexIn(profile, "own");
      services["/oauth/token"] = tokensOf("lin");
    },
    async run(user) {
      const opened = async (index) => (await eventually(() => user.profile.startsOf("xdg-open")[index])).arguments[0];
      const refreshToken = () => user.profile.readJson(".codex/auth.json").tokens.refresh_token;
      const visit = (url) => fetch(url.replace("localhost", "127.0.0.1"));

      await user.goTo("官方账号");
      await user.sees("Codex 现有的登录");
      await user.sees("Backups");
      await user.click("添加账号");
      await opened(0);
      await user.click("取消登录");
      await visit(await opened(1));
      await user.sees("已取消登录");

      await user.click("添加账号");
      const query = new URL(await opened(2)).searchParams;
      await visit(`${query.get("redirect_uri")}?code=code&state=${query.get("state")}`);
      await user.sees("已切换到官方登录");
      assert.equal(refreshToken(), "refresh-lin");

      await user.goTo(/^Codex/);
      await preview(user);
      await confirm(user);
      await user.goTo("官方账号");
      await user.page.getByRole("region", { name: "own@example.com" }).getByRole("button", { name: "切换" }).click();
      await user.sees("正在使用");
      assert.equal(refreshToken(), "refresh-own");
      assert.doesNotMatch(user.profile.read(codexConfig) ?? "", /zarv_route/);
    },
  });

  flow("marks a sign-in that Codex has signed out, and switches to it only once the sign-in service takes it", {
    prepare({ profile, services }) {
      // As a switch to it left the store, before `codex logout` revoked it and deleted auth.json.
      const tokens = { ...tokensOf("own"), account_id: "own" };
      const own = { identity: { accountId: "own", email: "own@example.com" }, tokens, updatedAtUnix: 1 };
      profile.write(
        "AppData/Local/ZARV Divudud/codex-accounts.json",
        JSON.stringify({ schema: 1, accounts: [own], inCodex: ["own"] }),
      );
      services["/oauth/token"] = refused(401, { error: { code: "refresh_token_invalidated", message: "revoked" } });
    },
    async run(user) {
      const row = user.page.getByRole("region", { name: "own@example.com" });
      await user.goTo("官方账号");
      await row.getByText("可能已经失效").waitFor();
      await row.getByRole("button", { name: "切换" }).click();
      await user.sees("这个账号的登录已经失效，请点「添加账号」，用它重新登录一次。");
      assert.equal(user.profile.read(".codex/auth.json"), undefined);

      user.services["/oauth/token"] = tokensOf("own");
      await row.getByRole("button", { name: "切换" }).click();
      await user.sees("正在使用");
      assert.equal(user.profile.readJson(".codex/auth.json").tokens.refresh_token, "refresh-own");
      await row.getByText("可能已经失效").waitFor({ state: "detached" });
    },
  });

  flow("deletes a sign-in that Codex does not hold from the list, after asking", {
    prepare({ profile, services }) {
      signCodexIn(profile, "own");
      services["/oauth/token"] = tokensOf("lin");
    },
    async run(user) {
      await user.goTo("官方账号");
      await user.click("添加账号");
      const opened = (await eventually(() => user.profile.startsOf("xdg-open")[0])).arguments[0];
      const query = new URL(opened).searchParams;
      await fetch(
        `${query.get("redirect_uri").replace("localhost", "127.0.0.1")}?code=code&state=${query.get("state")}`,
      );
      await user.sees("已切换到官方登录");

      const row = (email) => user.page.getByRole("region", { name: email });
      assert.equal(await row("lin@example.com").getByRole("button", { name: "删除" }).count(), 0);
      // The question goes with the work that makes the account Codex's own.
      await row("own@example.com").getByRole("button", { name: "删除" }).click();
      await row("own@example.com").getByRole("button", { name: "切换" }).click();
      await row("lin@example.com").getByRole("button", { name: "删除", disabled: false }).waitFor();
      assert.equal(await user.page.getByRole("alertdialog").count(), 0);

      await row("lin@example.com").getByRole("button", { name: "删除" }).click();
      await user.click("取消");
      await row("lin@example.com").getByRole("button", { name: "删除" }).click();
      await user.page.getByRole("alertdialog").getByRole("button", { name: "删除" }).click();
      await user.sees("已从列表中删除 lin@example.com");
      await row("lin@example.com").waitFor({ state: "detached" });
      assert.doesNotMatch(user.profile.read("AppData/Local/ZARV Divudud/codex-accounts.json"), /refresh-lin/);
    },
  });

  flow("asks for Codex to be stopped before the browser opens for a sign-in", {
    async run(user) {
      const { profile } = user;
      await whileCodexCommandLineRuns(profile, async () => {
        await user.goTo("官方账号");
        await user.click("添加账号");
        await user.sees("请先完全退出 Codex");
        assert.deepEqual(profile.startsOf("xdg-open"), []);

        await user.page.getByRole("region", { name: "Codex 正在运行" }).getByRole("button", { name: "停止" }).click();
        await user.click("全部停止");
        await user.page.getByText("请先完全退出 Codex").waitFor({ state: "detached" });
        await user.click("添加账号");
        await eventually(() => profile.startsOf("xdg-open").length);
      });
    },
  });

  flow("shows a sign-in that waits for the browser in the compact window, after a question, and asks before closing", {
    async run(user) {
      const { profile } = user;
      await user.goTo("官方账号");
      await user.click("添加账号");
      await eventually(() => profile.startsOf("xdg-open").length);
      await user.click("切换到精简窗口");
      await user.page.getByRole("progressbar", { name: "请在浏览器中完成登录…" }).waitFor();

      // A question about Codex goes before the sign-in's progress.
      await whileCodexCommandLineRuns(profile, async () => {
        await user.click("一键安装");
        await user.sees("Codex 命令行和 ChatGPT 都会被结束");
        await user.click("取消");
      });
      await user.page.getByRole("progressbar", { name: "请在浏览器中完成登录…" }).waitFor();
      await asksBeforeClosing(user, "正在添加官方账号");
    },
  });

  flow(
    "holds back 打开 Codex and 连接网关 while a sign-in waits, and says at both sizes when it could not take effect",
    {
      prepare({ profile, services }) {
        profile.installCodex();
        services["/oauth/token"] = tokensOf("lin");
      },
      async run(user) {
        const { page, profile } = user;
        const isBlocked = (name) => page.getByRole("button", { name, disabled: true }).waitFor();
        const runs = "Codex 正在运行，新的登录不会生效：请先停止 Codex。";
        // What Codex's own work said is older than the sign-in's end.
        await preview(user);
        await confirm(user);
        await user.goTo("官方账号");
        await user.click("添加账号");
        const authorizeUrl = (await eventually(() => profile.startsOf("xdg-open")[0])).arguments[0];
        await user.goTo(/^Codex/);
        await isBlocked("更改连接");
        await user.sees("正在添加官方账号，完成后才能更改连接。");
        await user.click("切换到精简窗口");
        await page.getByRole("progressbar", { name: "请在浏览器中完成登录…完成后才能打开 Codex。" }).waitFor();
        await user.click("切换到完整窗口");
        await disconnect(user);
        for (const name of ["打开 Codex", "连接网关"]) await isBlocked(name);
        await user.sees("正在添加官方账号，完成后才能打开 Codex。");
        await user.sees("正在添加官方账号，完成后才能连接网关。");
        await user.click("切换到精简窗口");
        for (const name of ["打开 Codex", "连接网关"]) await isBlocked(name);
        await page
          .getByRole("progressbar", { name: "请在浏览器中完成登录…完成后才能连接网关或打开 Codex。" })
          .waitFor();

        const notSwitched = "已添加 lin@example.com，但没有切换过去：Codex 正在运行。";
        await whileCodexCommandLineRuns(profile, async () => {
          await user.sees("运行中");
          // Before the user finishes in the browser, where the sign-in was started and where Codex is.
          await page
            .getByRole("progressbar", { name: `请在浏览器中完成登录…${runs}登录完成后才能连接网关。` })
            .waitFor();
          await user.click("切换到完整窗口");
          await user.sees(`正在添加官方账号，但 ${runs}`);
          await user.goTo("官方账号");
          await page.getByRole("progressbar", { name: `请在浏览器中完成登录…${runs}` }).waitFor();
          await user.goTo(/^Codex/);
          await user.click("切换到精简窗口");
          const query = new URL(authorizeUrl).searchParams;
          await fetch(
            `${query.get("redirect_uri")}?code=code&state=${query.get("state")}`.replace("localhost", "127.0.0.1"),
          );
          await page.getByRole("alert").getByText(notSwitched).waitFor();
          await user.click("切换到完整窗口");
          await page.getByRole("alert").getByText(notSwitched).waitFor();
        });
        assert.doesNotMatch(profile.read(".codex/auth.json") ?? "", /refresh-lin/);
      },
    },
  );

  flow("lets Codex be stopped while a sign-in waits, and takes the user's cancel for no failure", {
    async run(user) {
      const { page, profile } = user;
      await user.goTo("官方账号");
      await user.click("添加账号");
      await eventually(() => profile.startsOf("xdg-open").length);
      await whileCodexCommandLineRuns(profile, async () => {
        const codexRuns = page.getByRole("region", { name: "Codex 正在运行" });
        await codexRuns.getByRole("button", { name: "停止" }).click();
        await user.click("全部停止");
        await codexRuns.waitFor({ state: "detached" });
      });
      await page.getByRole("progressbar", { name: "请在浏览器中完成登录…" }).waitFor();

      await user.click("取消登录");
      await fetch(
        (await eventually(() => profile.startsOf("xdg-open")[1])).arguments[0].replace("localhost", "127.0.0.1"),
      );
      await user.sees("已取消登录");
      await user.goTo(/^Codex/);
      await user.button("一键安装").waitFor();
      assert.equal(await page.getByRole("alert").count(), 0);
      await user.click("切换到精简窗口");
      await page.waitForFunction(() => innerWidth === 480);
      assert.equal(await page.getByRole("alert").count(), 0);
    },
  });

  flow("offers the whole of an update's text in the compact window only when some of it is hidden", {
    prepare({ answers }) {
      answers["plugin:updater|check"] = () => ({ version: "2.0.0", notes: "修复了一些问题。" });
      answers.install_or_update_codex = () => new Promise(() => {});
    },
    async run(user) {
      await user.click("一键安装");
      await user.click("切换到精简窗口");
      await user.page.getByRole("complementary").getByText("修复了一些问题。").waitFor();
      // Whether it is cut off is measured once it has been laid out.
      for (let frames = 0; frames < 2; ++frames) await user.page.evaluate(() => new Promise(requestAnimationFrame));
      assert.equal(await user.button("查看全文").count(), 0);
    },
  });

  flow("sets and clears the proxy", {
    async run(user) {
      await user.goTo("网络代理");
      await user.fill({ 代理地址: "http://127.0.0.1:7890" });
      await user.click("保存");
      await user.sees("代理已保存");
      assert.match(user.profile.read(".codex/.env"), /HTTPS_PROXY=.*127\.0\.0\.1:7890/);
      await user.click("清除");
      await user.sees("当前未设置");
      assert.doesNotMatch(user.profile.read(".codex/.env") ?? "", /7890/);
    },
  });

  flow("says which of several proxy lines it shows, and where the others stay", {
    prepare: ({ profile }) =>
      profile.write(
        ".codex/.env",
        'HTTP_PROXY="http://bob:S3cretPW@corp:3128"\nHTTPS_PROXY="http://127.0.0.1:7890"\nALL_PROXY="socks5://corp:1080"\n',
      ),
    async run(user) {
      await user.goTo("网络代理");
      await user.sees(
        "这是 Codex 的 .env 里 HTTPS_PROXY 的值，Codex 用的是它。那里另有 HTTP_PROXY、ALL_PROXY 也设了代理",
      );
      await user.click("清除");
      await user.sees("代理已清除，下次打开 Codex 时生效。");
      await user.sees("里另有 2 行代理设置（HTTP_PROXY、ALL_PROXY）已改为注释，不再生效；删去行首的 # 即可恢复。");
      assert.doesNotMatch(await user.page.locator("body").innerText(), /S3cretPW/);
      assert.equal(
        user.profile.read(".codex/.env"),
        '# HTTP_PROXY="http://bob:S3cretPW@corp:3128"\n# ALL_PROXY="socks5://corp:1080"\n',
      );
    },
  });

  const markup = `<img src="x"> <b>第一行</b>\n${"很长的消息".repeat(80)}`;

  flow("shows a failure as text, copies it whole, and tries again", {
    prepare: ({ answers }) => (answers.detect_clients = () => Promise.reject(new Error(markup))),
    async run(user) {
      await user.page.context().grantPermissions(["clipboard-read"]);
      await user.click("复制");
      assert.equal(await user.page.evaluate(() => navigator.clipboard.readText()), markup);

      await user.click("切换到精简窗口");
      await user.click("查看全文");
      delete user.answers.detect_clients;
      await user.click("重试");
      await user.sees("未安装");
    },
  });

  flow("lets no reload, update or unconfirmed closing cut into an install, and says at both sizes what waits", {
    prepare({ answers }) {
      answers["plugin:updater|check"] = () => ({ version: "2.0.0", notes: markup });
      answers.install_or_update_codex = () => new Promise(() => {});
    },
    async run(user) {
      const banner = user.page.getByRole("complementary");
      await user.click("一键安装");
      for (const size of ["切换到精简窗口", "切换到完整窗口"]) {
        await user.click(size);
        await user.page.getByRole("button", { name: "立即更新", disabled: true }).waitFor();
        await banner.getByText("发现新版本 2.0.0").waitFor();
        const reason = banner.getByText("正在安装 Codex，完成后才能更新");
        const inSight = await reason.evaluate((one) =>
          [...one.getClientRects()].every(
            ({ top, bottom }) => (top + bottom) / 2 < one.parentElement.getBoundingClientRect().bottom,
          ),
        );
        assert.ok(inSight, "the reason is cut off");
      }
      await user.click("切换到精简窗口");
      await user.click("查看全文");
      await user.page.waitForFunction(() => innerWidth === 860);
      const reachesBrowser = (type, init) =>
        user.page.evaluate(
          ([type, init]) =>
            document.body.dispatchEvent(new KeyboardEvent(type, { ...init, bubbles: true, cancelable: true })),
          [type, init],
        );
      assert.ok(!(await reachesBrowser("contextmenu")));
      assert.ok(!(await reachesBrowser("keydown", { key: "F5" })));
      assert.ok(!(await reachesBrowser("keydown", { code: "KeyR", ctrlKey: true })));
      assert.ok(await reachesBrowser("keydown", { code: "KeyV", ctrlKey: true }));
      await asksBeforeClosing(user, "正在安装 Codex");
    },
  });

  flow("says why the sign-ins and Claude Code's form wait for an install", {
    prepare({ answers }) {
      answers.install_or_update_codex = () => new Promise(() => {});
      answers.install_or_update_claude_desktop = () => new Promise(() => {});
    },
    async run(user) {
      const isBlocked = (name) => user.page.getByRole("button", { name, disabled: true }).waitFor();
      await user.click("一键安装");
      await user.goTo("官方账号");
      await isBlocked("添加账号");
      await user.sees("正在安装 Codex，完成后才能添加或切换账号。");

      await user.goTo("Claude Desktop");
      await user.click("一键安装");
      await user.goTo("Claude Code");
      await user.click("连接网关");
      await isBlocked("填写连接信息");
      await user.sees("正在安装 Claude Desktop，完成后才能填写连接信息。");
    },
  });

  flow("starts no install and closes only when asked while the program's update is under way", {
    prepare({ answers }) {
      answers["plugin:updater|check"] = () => ({ version: "2.0.0", notes: null });
      answers["plugin:updater|download_and_install"] = () => new Promise(() => {});
    },
    async run(user) {
      const installIsBlocked = async () => {
        await user.page.getByRole("button", { name: "一键安装", disabled: true }).waitFor();
        await user.sees("正在更新澄屿Ai-Helmwise，重新启动后才能操作 Codex。");
      };
      await user.click("立即更新");
      await user.page.getByRole("progressbar", { name: "正在下载澄屿Ai-Helmwise 2.0.0…" }).waitFor();
      await installIsBlocked();
      await user.click("切换到精简窗口");
      await installIsBlocked();
      await asksBeforeClosing(user, "正在更新");
    },
  });

  flow("offers an update with its notes as text, and restarts only once it is installed", {
    prepare({ answers }) {
      answers["plugin:updater|check"] = () => ({ version: "2.0.0", notes: markup });
      answers["plugin:updater|download_and_install"] = () =>
        Promise.reject(new Error(`签名无效。${"很长的消息".repeat(20)}`));
      answers["plugin:process|restart"] = () => null;
    },
    async run(user) {
      const banner = user.page.getByRole("complementary");
      async function readInFull(text) {
        await user.click("切换到精简窗口");
        await user.click("查看全文");
        await user.page.waitForFunction(() => innerWidth === 860);
        assert.ok(await text.evaluate((one) => one.scrollHeight <= one.clientHeight), "the text is cut off");
      }

      await user.page.getByText("<b>第一行</b>").waitFor();
      await readInFull(banner.getByRole("status"));
      await user.click("立即更新");
      await user.page.getByText("签名无效").waitFor();
      await readInFull(banner.getByRole("alert").locator("p"));
      assert.equal(timesCalled(user, "plugin:process|restart"), 0);
      user.answers["plugin:updater|download_and_install"] = () => null;
      await user.click("重试");
      await eventually(() => timesCalled(user, "plugin:process|restart"));
    },
  });
});
