// The clients are connected by different commands. Here they all become a plan to look at and then carry out.
import * as commands from "../commands";
import type { ClientId, ClientStatus, Connection, Preview } from "../commands";

export interface Plan extends Preview {
  /** Good for one try. */
  apply(): Promise<unknown>;
}

export const defaultGateway = `${import.meta.env.VITE_GATEWAY_ORIGIN ?? ""}/v1`;

/** The Claude clients are given the gateway's address without the version of its API, as the commands write it. */
export function writtenAddressOf(clientId: ClientId, apiBase: string) {
  if (clientId !== "claude" && clientId !== "claude-code") return apiBase;
  try {
    const { origin, pathname } = new URL(apiBase.trim());
    return origin + pathname.replace(/\/+$/, "").replace(/\/v1$/, "");
  } catch {
    return apiBase; // The command will say what is wrong with it.
  }
}

export async function planConnection({ clientId, configPath }: ClientStatus, connection: Connection): Promise<Plan> {
  if (clientId === "claude") {
    return {
      configPath,
      actions: [
        `在配置库中添加并启用 ZARV Route（${writtenAddressOf(clientId, connection.apiBase)}）`,
        `写入调用 Key 和模型：${connection.models.join("、")}`,
        `把默认模型设为 ${connection.model}`,
        "保留其他配置；原先启用的配置会在断开连接时恢复",
      ],
      apply: () => commands.applyClaudeDesktopConfig(connection),
    };
  }
  const [preview] = await commands.planClientConfig(clientId, connection);
  return { ...preview, apply: commands.applyChanges };
}

/** Claude Code takes no other connection than the saved one. */
export function planSavedConnection({ clientId, configPath }: ClientStatus, saved: Connection): Plan {
  return {
    configPath,
    actions: [
      `写入已保存的网关地址（${writtenAddressOf(clientId, saved.apiBase)}）和调用 Key`,
      `把默认模型设为 ${saved.model}`,
      "保留其他设置；只要其间没有另行修改，原有的地址、Key 和模型会在断开连接时恢复",
    ],
    apply: () => commands.restoreSavedConnection(clientId),
  };
}

/** Answers a message for the user. */
export async function removeConnection(clientId: ClientId) {
  if (clientId !== "claude") return (await commands.clearClientConfig(clientId)).message;
  await commands.disableClaudeDesktopConfig();
  return "已移除网关配置，其他配置保持不变。";
}
