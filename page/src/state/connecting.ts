// The clients are connected by different commands. Here they all become a plan to look at and then carry out.
import * as commands from "../commands";
import type { ClientId, ClientStatus, Connection, Preview } from "../commands";

export interface Plan extends Preview {
  /** Good for one try. */
  apply(): Promise<unknown>;
}

export const defaultGateway = `${import.meta.env.VITE_GATEWAY_ORIGIN ?? ""}/v1`;

/**
 * The Claude clients are given the gateway's address without the version of its API, as the commands write it. The
 * address is one that a command has answered, and stays as it is otherwise: a host in Chinese, say, is not punycode.
 */
export function writtenAddressOf(clientId: ClientId, apiBase: string) {
  if (clientId !== "claude" && clientId !== "claude-code") return apiBase;
  return apiBase.replace(/\/+$/, "").replace(/\/v1$/i, "");
}

/** The commands judge the connection before the preview. Claude Desktop's own command writes what its preview says. */
export async function planConnection({ clientId }: ClientStatus, connection: Connection): Promise<Plan> {
  const [preview] = await commands.planClientConfig(clientId, connection);
  const apply = clientId === "claude" ? () => commands.applyClaudeDesktopConfig(connection) : commands.applyChanges;
  return { ...preview, apply };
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
