import { useUpdate } from "./update";

export function UpdateBanner() {
  const { update, install, dismiss } = useUpdate();
  if (!update) return null;

  const { version, notes } = update.offer;
  if (update.stage === "installing") {
    const percent = update.progress?.percent ?? undefined;
    return (
      <aside class="banner" role="status">
        <p>{percent === 100 ? `正在安装 ${version}…` : `正在下载 ${version}…`}</p>
        <progress max={100} value={percent} aria-label="下载进度" />
      </aside>
    );
  }

  const failed = update.stage === "failed";
  return (
    <aside class="banner" role={failed ? "alert" : "status"}>
      <p>{failed ? update.message : `发现新版本 ${version}${notes ? `：${notes}` : "。"}`}</p>
      <button onClick={dismiss}>稍后</button>
      <button onClick={install}>{failed ? "重试" : "立即更新"}</button>
    </aside>
  );
}
