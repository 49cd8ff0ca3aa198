// Every command that the page calls, with as much of its answer as the page reads.
import { invoke } from "./invoke";

// The window and the program's own update.

export type WindowSize = "compact" | "regular";
export type WindowAction = WindowSize | "drag" | "toggle-maximize" | "minimize" | "close";

export interface UpdateOffer {
  version: string;
  notes: string | null;
}

export interface UpdateProgress {
  percent: number | null;
}

export const controlWindow = (action: WindowAction) => invoke("window_control", { action });
export const openExternalUrl = (url: string) => invoke("open_external_url", { url });
export const appVersion = () => invoke<string>("plugin:app|version");
export const checkForUpdate = () => invoke<UpdateOffer | null>("plugin:updater|check");
export const downloadAndInstallUpdate = (onProgress: (progress: UpdateProgress) => void) =>
  invoke("plugin:updater|download_and_install", {}, onProgress);
export const restart = () => invoke("plugin:process|restart");

// Finding and running the clients.

export type ClientId = "codex" | "workbuddy" | "claude" | "claude-code";

export interface ClientStatus {
  clientId: ClientId;
  installed: boolean;
  configured: boolean;
  configPath: string;
  apiBase?: string | null;
  model?: string | null;
  /** Of a client that keeps a list. */
  models?: string[];
  configError?: string | null;
  /** What the file does that the program did not write, such as reaching the gateway. */
  notice?: string | null;
  /** Also true when the client has been pointed elsewhere since. */
  holdsOurSettings: boolean;
  officialLogin?: boolean;
}

/** All but Claude Code. */
export const detectClients = () => invoke<ClientStatus[]>("detect_clients");
export const isClientRunning = (clientId: ClientId) => invoke<boolean>("is_client_running", { clientId });
export const launchClient = (clientId: ClientId) => invoke("launch_client", { clientId });
export const stopClient = (clientId: ClientId) =>
  invoke<{ stopped: boolean; remaining: string[] }>("stop_client", { clientId });

// Installing them.

export interface Release {
  installed: boolean;
  currentVersion: string | null;
  latestVersion: string | null;
  available: boolean;
  detail: string;
}

export interface Progress {
  percent: number | null;
  detail: string;
}

export type OnProgress = (progress: Progress) => void;

export const checkCodexUpdate = () => invoke<Release>("check_codex_update");
export const checkClaudeCodeUpdate = () => invoke<Release>("check_claude_update");
export const installCodex = (onProgress: OnProgress) => invoke("install_or_update_codex", {}, onProgress);
export const installClaudeCode = (onProgress: OnProgress) => invoke("install_or_update_claude", {}, onProgress);
export const installClaudeDesktop = (onProgress: OnProgress) =>
  invoke("install_or_update_claude_desktop", {}, onProgress);
export const uninstallClient = (clientId: ClientId) =>
  invoke<{ removed: string[]; notes: string[] }>("uninstall_client", { clientId });
export const localizeCodex = (onProgress: OnProgress) =>
  invoke<{ localized: boolean; detail: string }, Progress>(
    "apply_codex_localization",
    { action: "install" },
    onProgress,
  );

// Connecting them.

export interface Connection {
  apiBase: string;
  apiKey: string;
  models: string[];
  model: string;
}

export interface Preview {
  configPath: string;
  backupPath?: string | null;
  actions: string[];
}

export interface ClaudeStatus {
  configPath: string;
  claudeCodeConfigured: boolean;
  claudeCodeConfigPath: string;
  claudeCodeApiBase: string | null;
  claudeCodeModel: string | null;
  claudeCodeConfigError: string | null;
  claudeCodeNotice: string | null;
  claudeCodeHoldsOurSettings: boolean;
}

interface ChangeResult {
  message: string;
}

export async function getSavedConnection(): Promise<Connection | null> {
  const saved = await invoke<(Omit<Connection, "model"> & { defaultModel: string }) | null>("get_saved_connection");
  return saved && { apiBase: saved.apiBase, apiKey: saved.apiKey, models: saved.models, model: saved.defaultModel };
}

/** Writes nothing: the plan waits for `applyChanges`, which uses it up even when it fails. Claude Desktop's is only shown. */
export const planClientConfig = (tool: ClientId, connection: Connection) =>
  invoke<[Preview]>("apply_client_config", { input: { tool, ...connection } });
export const applyChanges = () => invoke<[ChangeResult]>("apply_changes");
export const clearClientConfig = (clientId: ClientId) => invoke<ChangeResult>("clear_client_config", { clientId });
export const restoreSavedConnection = (clientId: ClientId) =>
  invoke<ChangeResult>("restore_saved_connection", { clientId });
export const claudeDesktopStatus = () => invoke<ClaudeStatus>("claude_desktop_status");
export const applyClaudeDesktopConfig = (input: Connection) =>
  invoke<ClaudeStatus>("apply_claude_desktop_config", { input });
export const disableClaudeDesktopConfig = () => invoke<ClaudeStatus>("disable_claude_desktop_config");

// Codex's sign-ins and proxy.

export interface Account {
  accountId: string;
  email: string;
  planType?: string;
  /** Whether Codex holds this sign-in. A gateway connection goes before it. */
  active: boolean;
  /** Codex has let go of it without a switch of ours, or the sign-in service refused its refresh token. */
  signedOut: boolean;
}

export const listCodexAccounts = () => invoke<Account[]>("list_codex_accounts");
export const importCodexAccount = () => invoke("import_codex_account");
export const deleteCodexAccount = (accountId: string) => invoke("delete_codex_account", { accountId });
export const refreshCodexAccount = (accountId: string) => invoke("refresh_codex_account", { accountId });
export const startCodexLogin = (onProgress: (progress: { authorizeUrl: string }) => void) =>
  invoke<{ account: Account; notice?: string }, { authorizeUrl: string }>("start_codex_oauth_login", {}, onProgress);
export const applyOfficialCodexConfig = (accountId: string) =>
  invoke<ChangeResult>("apply_official_codex_config", { accountId });
export interface CodexProxy {
  proxy: string;
  /** The variable of Codex's .env that holds it. */
  variable: string;
  /** Those of the other lines that set a proxy there, which a save or a clear turns into comments. */
  others: string[];
}

export const getCodexProxy = () => invoke<CodexProxy | null>("get_codex_proxy");
export const setCodexProxy = (proxy: string | null) => invoke<{ notice: string | null }>("set_codex_proxy", { proxy });
