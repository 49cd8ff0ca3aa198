import { useEffect, useState } from "preact/hooks";
import { catalog } from "../catalog";
import * as commands from "../commands";
import type { ClaudeStatus, ClientId, ClientStatus, Release } from "../commands";
import { removeConnection, type Plan } from "./connecting";
import { useQuery, type Query, type Source } from "./query";
import { useTask, type Work } from "./task";

const runningCheckMs = 3000;

export type Action =
  "detect" | "check" | "install" | "uninstall" | "preview" | "connect" | "disconnect" | "launch" | "stop" | "localize";

/** The work that takes long and must not be cut short. */
const longWork: Partial<Record<Action, string>> = { install: "安装", uninstall: "卸载", localize: "汉化" };

/** An action that waits for the user's consent. */
export interface Question {
  about: Action;
  warning: string;
  confirmLabel: string;
  action: () => unknown;
}

export type Client = ReturnType<typeof useClient>;
export type Clients = Record<ClientId, Client>;

/** Lives above the views, so that work goes on while the user looks elsewhere. */
export function useClients(programIsUpdating: boolean): Clients {
  const detection = useQuery(commands.detectClients);
  const claudeStatus = useQuery(commands.claudeDesktopStatus);
  const codexRelease = useQuery(commands.checkCodexUpdate);
  const claudeCodeRelease = useQuery(commands.checkClaudeCodeUpdate);
  const detected = (id: ClientId) => ({ ...detection, value: detection.value?.find((one) => one.clientId === id) });

  const use = (id: ClientId, status: Query<ClientStatus>, release?: Source<Release>) =>
    useClient(id, programIsUpdating, status, release);
  return {
    codex: use("codex", detected("codex"), codexRelease),
    workbuddy: use("workbuddy", detected("workbuddy")),
    claude: use("claude", detected("claude")),
    "claude-code": use("claude-code", claudeCodeStatus(claudeStatus, claudeCodeRelease), claudeCodeRelease),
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
      apiBase: config.value.claudeCodeApiBase,
      model: config.value.claudeCodeModel,
      configError: config.value.claudeCodeConfigError,
      notice: config.value.claudeCodeNotice,
      holdsOurSettings: config.value.claudeCodeHoldsOurSettings,
    };
  return { ...config, value, failure: config.failure ?? release.failure };
}

function useRunning(id: ClientId) {
  const running = useQuery(() => commands.isClientRunning(id));
  useEffect(() => {
    const timer = setInterval(running.reload, runningCheckMs);
    return () => clearInterval(timer);
  }, []);
  return running;
}

function useClient(id: ClientId, programIsUpdating: boolean, status: Query<ClientStatus>, release?: Source<Release>) {
  const kind = catalog[id];
  const task = useTask<Action>();
  const running = useRunning(id);
  const [question, setQuestion] = useState<Question>();
  // The program's update ends the program at once.
  const blocked = programIsUpdating || task.busy !== undefined;

  /** Work on Codex begins by ending all that bears its process name; for the other clients only stopping does. */
  async function runWithConsent(confirmLabel: string, about: Action, detail: string, work: Work) {
    const action = () => task.run(about, detail, work);
    const endsProcesses = about === "stop" || (id === "codex" && (await running.refresh().catch(() => true)));
    if (!kind.namesakes || !endsProcesses) return action();
    setQuestion({ about, warning: `正在运行的 ${kind.name}、${kind.namesakes} 都会被结束。`, confirmLabel, action });
  }

  async function redetect() {
    // The release check waits for the network. Only Claude Code, which is found by it, waits along.
    const checked = release?.reload();
    await Promise.all([status.reload(), running.reload(), id === "claude-code" && checked]);
  }

  return {
    id,
    ...kind,
    status,
    /** Undefined while that is not known. */
    running: running.value,
    /** Asks again. A check that fails counts as not running. */
    checkRunning: () => running.refresh().catch(() => false),
    version: release?.value?.currentVersion,
    newerVersion: release?.value?.available && !release.loading ? release.value.latestVersion : null,
    task,
    blocked,
    question: blocked ? undefined : question,
    /** Why all is blocked, when it is not for the client's own work, which shows its progress. */
    waitsFor: programIsUpdating ? `正在更新澄屿Ai-Helmwise，重新启动后才能操作 ${kind.name}。` : undefined,
    dropQuestion: () => setQuestion(undefined),

    detect: () => task.run("detect", "正在检测…", redetect),

    checkForUpdate: release && (() => task.run("check", "正在检查更新…", async () => (await release.refresh()).detail)),

    install: () =>
      runWithConsent("结束并安装", "install", "正在准备安装…", async (report) => {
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
        return `${kind.name} 的网关配置已写入，下次打开时生效。地址和 Key 未经验证，请在其中发一条消息试试。`;
      }),

    disconnect: () => task.run("disconnect", "正在断开…", () => removeConnection(id).finally(status.reload)),

    launch: () =>
      runWithConsent("结束并打开", "launch", "正在打开…", async () => {
        await commands.launchClient(id).finally(running.reload);
      }),

    stop: () =>
      runWithConsent("全部停止", "stop", "正在停止…", async () => {
        const { stopped, remaining } = await commands.stopClient(id).finally(running.reload);
        if (!stopped) throw new Error(`没能结束 ${remaining.join("、")}，请在任务管理器中结束它。`);
      }),

    localize: () =>
      runWithConsent("结束并汉化", "localize", "正在准备汉化…", async (report) => {
        const { localized, detail } = await commands.localizeCodex(report).finally(redetect);
        if (!localized) throw new Error(detail);
        return detail;
      }),
  };
}

/** What a user who wants to work with the client does next. Nothing while its status is unknown. */
export function nextStep({ status, running, namesakes }: Client) {
  if (!status.value) return undefined;
  if (!status.value.installed) return "install";
  if (!status.value.configured && !status.value.officialLogin) return "connect";
  // What runs may be a namesake.
  return running && !namesakes ? "stop" : "launch";
}

/** "正在安装 Codex", while that or the like is so. */
export function longWorkOf({ name, task: { busy } }: Client) {
  return busy && longWork[busy.name] && `正在${longWork[busy.name]} ${name}`;
}

/** What the client is busy with: its long work, or else that it is being dealt with. */
export const workOf = (client: Client) => client.task.busy && (longWorkOf(client) || `正在处理 ${client.name}`);

/** Where what runs may be a namesake, which cannot be told apart. */
export const namesakeCaveatOf = ({ running, namesakes }: Client) =>
  running && namesakes ? `与 ${namesakes} 的进程同名，无法区分。` : undefined;

export const runningText = (running?: boolean) => (running === undefined ? "检测中" : running ? "运行中" : "未运行");

/** The state in a few words. */
export function summaryOf({ status, running, task }: Client): { tone: "good" | "bad" | "idle" | "busy"; text: string } {
  if (task.busy) return { tone: "busy", text: "正在处理…" };
  const failedWork = task.outcome?.failed && longWork[task.outcome.name];
  if (failedWork) return { tone: "bad", text: `${failedWork}失败` };
  if (status.failure) return { tone: "bad", text: "检测失败" };
  if (!status.value) return { tone: "busy", text: "正在检测…" };
  const { installed, configured, officialLogin, configError, notice } = status.value;
  // A file that cannot be read, or one that the program will not change unasked: the notice says what to do.
  if (configError) return { tone: "bad", text: "配置需手动处理" };
  if (notice && !configured) return { tone: "bad", text: "网关设置需留意" };
  if (!installed) return { tone: "idle", text: configured ? "已配置 · 未安装" : "未安装" };
  const service = configured ? "已配置" : officialLogin ? "官方登录" : "未连接";
  return { tone: configured || officialLogin ? "good" : "idle", text: `${service} · ${runningText(running)}` };
}
