import { Button } from "../controls/Button";
import { Notice } from "../controls/Notice";
import { ProgressBar } from "../controls/ProgressBar";
import type { Updating } from "../state/update";

/** The update ends the program at once, so it is `blocked` while a client is being worked on. */
export function UpdateBanner({ update, install, dismiss, blocked }: Updating & { blocked: boolean }) {
  if (!update) return null;

  const { version, notes } = update.offer;
  if (update.stage === "installing") {
    const percent = update.progress?.percent ?? null;
    return (
      <aside class="banner">
        <ProgressBar percent={percent} detail={percent === 100 ? `正在安装 ${version}…` : `正在下载 ${version}…`} />
      </aside>
    );
  }

  const failed = update.stage === "failed";
  return (
    <aside class="banner">
      {failed ? (
        <Notice failed message={update.message} />
      ) : (
        <p role="status">
          <b>发现新版本 {version}</b>
          {notes}
        </p>
      )}
      <Button look="quiet" onClick={dismiss}>
        稍后
      </Button>
      <Button look="primary" blocked={blocked} onClick={install}>
        {failed ? "重试" : "立即更新"}
      </Button>
    </aside>
  );
}
