// What differs from client to client.
import { installClaudeCode, installClaudeDesktop, installCodex, type ClientId, type OnProgress } from "./commands";

export interface ClientKind {
  name: string;
  about: string;
  /** Absent where the user has to install it. */
  installer?: (onProgress: OnProgress) => Promise<unknown>;
  /** Absent where only Windows can uninstall it. */
  uninstallWarning?: string;
  /** Programs with the same process name: they count as the client running, and are stopped with it. */
  namesakes?: string;
}

export const catalog: Record<ClientId, ClientKind> = {
  codex: {
    name: "Codex",
    about: "桌面端编程智能体",
    installer: installCodex,
    uninstallWarning:
      "将关闭并卸载 Codex 及其汉化副本，账号与配置会保留。正在运行的 Codex 命令行和 ChatGPT 也会被关闭。",
    namesakes: "Codex 命令行和 ChatGPT",
  },
  workbuddy: {
    name: "WorkBuddy",
    about: "桌面端办公智能体",
  },
  claude: {
    name: "Claude Desktop",
    about: "桌面端 AI 助手",
    installer: installClaudeDesktop,
    namesakes: "Claude Code",
  },
  "claude-code": {
    name: "Claude Code",
    about: "命令行编程智能体",
    installer: installClaudeCode,
    uninstallWarning: "将关闭并卸载 Claude Code，登录态与项目配置会保留。正在运行的 Claude Desktop 也会被关闭。",
    namesakes: "Claude Desktop",
  },
};
