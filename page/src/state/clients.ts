import { useEffect } from "preact/hooks";
import { catalog } from "../catalog";
import * as commands from "../commands";
import type { ClaudeStatus, ClientId, ClientStatus, Release } from "../commands";
import { removeConnection, type Plan } from "./connecting";
import { useQuery, type Query, type Source } from "./query";
import { useTask } from "./task";

const runningCheckMs = 3000;

export type Action =
  "detect" | "check" | "install" | "uninstall" | "preview" | "connect" | "disconnect" | "launch" | "stop" | "localize";

export type Client = ReturnType<typeof useClient>;
export type Clients = Record<ClientId, Client>;

/** Lives above the views, so that work goes on while the user looks elsewhere. */
export function useClients(): Clients {
  const detection = useQuery(commands.detectClients);
  const claudeStatus = useQuery(commands.claudeDesktopStatus);
  const codexRelease = useQuery(commands.checkCodexUpdate);
  const claudeCodeRelease = useQuery(commands.checkClaudeCodeUpdate);
  const detected = (id: ClientId) => ({ ...detection, value: detection.value?.find((one) => one.clientId === id) });

  return {
    codex: useClient("codex", detected("codex"), codexRelease),
    workbuddy: useClient("workbuddy", detected("workbuddy")),
    claude: useClient("claude", detected("claude")),
    "claude-code": useClient("claude-code", claudeCodeStatus(claudeStatus, claudeCodeRelease), claudeCodeRelease),
  };
}

/** The detection leaves Claude Code out, so its status is pieced together. */
function claudeCodeStatus(config: Query<ClaudeStatus>, release: Query<Release>): Query<ClientStatus> {
  const value = config.value &&
    release.value && {
      clientId: "claude-code" as const,
      installed: release.value.installed,
      configured: config.value.claudeCodeConfigured,
      configPath: config.value.claudeCodeConfigPath,
    };
  return { ...config, value, failure: config.failure ?? release.failure };
}

function useRunning(id: ClientId, installed: boolean) {
  const running = useQuery(() => commands.isClientRunning(id));
  useEffect(() => {
    if (!installed) return;
    const timer = setInterval(running.reload, runningCheckMs);
    return () => clearInterval(timer);
  }, [installed]);
  return { ...running, value: installed && running.value === true };
}

function useClient(id: ClientId, status: Query<ClientStatus>, release?: Source<Release>) {
  const kind = catalog[id];
  const task = useTask<Action>();
  const running = useRunning(id, status.value?.installed ?? false);

  async function redetect() {
    // The release check waits for the network. Only Claude Code, which is found by it, waits along.
    const checked = release?.reload();
    await Promise.all([status.reload(), running.reload(), id === "claude-code" && checked]);
  }

  return {
    id,
    ...kind,
    status,
    running: running.value,
    version: release?.value?.currentVersion,
    newerVersion: release?.value?.available && !release.loading ? release.value.latestVersion : null,
    task,

    detect: () => task.run("detect", "正在检测…", redetect),

    checkForUpdate: release && (() => task.run("check", "正在检查更新…", async () => (await release.refresh()).detail)),

    install: () =>
      task.run("install", "正在准备安装…", async (report) => {
        let lastDetail = "";
        await kind
          .installer?.((progress) => {
            lastDetail = progress.detail;
            report(progress);
          })
          .finally(redetect);
        return lastDetail;
      }),

    uninstall: () =>
      task.run("uninstall", "正在卸载…", async () => {
        const { removed, notes } = await commands.uninstallClient(id).finally(redetect);
        return [`已卸载：${removed.join("、")}`, ...notes].join("\n");
      }),

    connect: (plan: Plan) =>
      task.run("connect", "正在写入配置…", async () => {
        await plan.apply();
        await status.reload();
        return `${kind.name} 已连接网关，下次打开时生效。`;
      }),

    disconnect: () => task.run("disconnect", "正在断开…", () => removeConnection(id).finally(status.reload)),

    launch: () =>
      task.run("launch", "正在打开…", async () => {
        await commands.launchClient(id).finally(running.reload);
      }),

    stop: () =>
      task.run("stop", "正在停止…", async () => {
        const { stopped, remaining } = await commands.stopClient(id).finally(running.reload);
        if (!stopped) throw new Error(`没能结束 ${remaining.join("、")}，请在任务管理器中结束它。`);
      }),

    localize: () =>
      task.run("localize", "正在准备汉化…", async (report) => {
        const { localized, detail } = await commands.localizeCodex(report).finally(redetect);
        if (!localized) throw new Error(detail);
        return detail;
      }),
  };
}

/** What a user who wants to work with the client does next. Nothing while its status is unknown. */
export function nextStep({ status, running, twin }: Client) {
  if (!status.value) return undefined;
  if (!status.value.installed) return "install";
  if (!status.value.configured) return "connect";
  // What runs may be the twin.
  return running && !twin ? "stop" : "launch";
}

/** The state in a few words. */
export function summaryOf({ status, running, task }: Client): { tone: "good" | "bad" | "idle" | "busy"; text: string } {
  if (task.busy) return { tone: "busy", text: "正在处理…" };
  if (status.failure) return { tone: "bad", text: "检测失败" };
  if (!status.value) return { tone: "busy", text: "正在检测…" };
  const { installed, configured, configError } = status.value;
  if (configError) return { tone: "bad", text: "配置文件无法读取" };
  if (!installed) return { tone: "idle", text: configured ? "已连接 · 未安装" : "未安装" };
  return {
    tone: configured ? "good" : "idle",
    text: `${configured ? "已连接" : "未连接"} · ${running ? "运行中" : "未运行"}`,
  };
}
