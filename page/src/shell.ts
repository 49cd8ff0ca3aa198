import { invoke } from "./invoke";

export type WindowSize = "compact" | "regular";
export type WindowAction = WindowSize | "drag" | "toggle-maximize" | "minimize" | "close";

export interface UpdateOffer {
  version: string;
  notes: string | null;
  date: string | null;
}

export interface UpdateProgress {
  downloadedBytes: number;
  totalBytes: number | null;
  percent: number | null;
}

export const controlWindow = (action: WindowAction) => invoke("window_control", { action });
export const openExternalUrl = (url: string) => invoke("open_external_url", { url });

export const appVersion = () => invoke<string>("plugin:app|version");
export const checkForUpdate = () => invoke<UpdateOffer | null>("plugin:updater|check");
export const downloadAndInstallUpdate = (onProgress: (progress: UpdateProgress) => void) =>
  invoke("plugin:updater|download_and_install", {}, onProgress);
export const restart = () => invoke("plugin:process|restart");
